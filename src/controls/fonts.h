// The window font: Tahoma, or where it is missing a font of its metrics (the
// Tahoma of Wine's fonts, registered with the application), or else the
// platform's sans font. Its bold: Tahoma's, where that draws bold.
#pragma once

#include <QFont>

namespace vordex::controls {

// Pixel size of the windows' font, Tahoma 8 points.
inline constexpr int kWindowFontPixels = 11;

// Starts loading the system's font configuration on a worker thread, so that
// it overlaps with the connection to the display; the first font query waits
// for it. Call once, before the application object. Does nothing where the
// fonts come from the platform itself.
void startFontWarmUp();

// Tahoma at `pixelSize` pixels, with the fallbacks above.
QFont tahomaFont(int pixelSize);

// The bold of the window font at `pixelSize` pixels, for every text drawn
// bold: Tahoma where its bold draws heavier than its regular, otherwise the
// closest family present whose bold does (a bold face may carry regular-weight
// outlines, as Wine's tahomabd.ttf does beside its bold bitmaps). The family is
// chosen once.
QFont boldFont(int pixelSize);

} // namespace vordex::controls
