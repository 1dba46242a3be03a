// The tool's start-up, as its main() runs it, in a private program folder and
// APPDATA, until the main window is shown and painted.
#include "painted.h"

#include "app/mainwindow.h"
#include "app/program.h"
#include "platform/platform.h"

#include <QTemporaryDir>

int main(int argc, char** argv) {
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const std::string dir = folder.path().toStdString() + "/";
    vordex::platform::setProgramDirOverride(dir);
    vordex::platform::setEnv("APPDATA", dir);
    return vordex::app::program(
        argc, argv, [](vordex::app::TFRMVORDEX& window) { new bench::PaintedSignal(&window); });
}
