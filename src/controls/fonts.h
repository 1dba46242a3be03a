// The window font: Tahoma, or where it is missing a font of its metrics (the
// Tahoma of Wine's fonts, registered with the application), or else the
// platform's sans font.
#pragma once

#include <QFont>

namespace vordex::controls {

// Starts loading the system's font configuration on a worker thread, so that
// it overlaps with the connection to the display; the first font query waits
// for it. Call once, before the application object. Does nothing where the
// fonts come from the platform itself.
void startFontWarmUp();

// Tahoma at `pixelSize` pixels, with the fallbacks above.
QFont tahomaFont(int pixelSize);

} // namespace vordex::controls
