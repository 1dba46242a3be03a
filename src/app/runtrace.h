// The program's run as timed lines in a file, for the checks of the installed
// program (the face its window draws, where the time of its close goes). The
// environment variable VORDEX_TRACE names the file; without it nothing is
// written. Each line: seconds since 1970 with milliseconds, a blank, the event
// ("line TEXT" for each line of a connection test's result, "button NAME X Y"
// for the middle of a button on the screen once it can be pressed).
#pragma once

#include <QString>

class QWidget;

namespace vordex::app {

// Appends one line for `event` to the trace file, if there is one.
void traceRun(const QString& event);

// The middle of `button` on the screen, under the button's object name.
void traceButton(const QWidget& button);

// The families the window's text resolves to, regular and bold.
void traceFonts(const QWidget& window);

} // namespace vordex::app
