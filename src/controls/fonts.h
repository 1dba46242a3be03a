// The window font: Tahoma, or where it is missing a font of its metrics (the
// Tahoma of Wine's fonts, registered with the application), or else the
// platform's sans font.
#pragma once

#include <QFont>

namespace vordex::controls {

// Tahoma at `pixelSize` pixels, with the fallbacks above.
QFont tahomaFont(int pixelSize);

} // namespace vordex::controls
