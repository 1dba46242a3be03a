// Named colours that more than one window of the system wears.
#pragma once

#include <QColor>

namespace vordex::controls {

// The system's clMoneyGreen.
inline const QColor kMoneyGreen(192, 220, 192);

} // namespace vordex::controls
