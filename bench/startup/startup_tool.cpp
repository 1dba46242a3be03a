// The tool's start-up, as its main() does it, in a private program folder and
// APPDATA, until the main window is shown and painted.
#include "painted.h"

#include "app/mainwindow.h"
#include "controls/fonts.h"
#include "db/connection.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "platform/platform.h"
#include "settings/location.h"

#include <QTemporaryDir>

#include <memory>

int main(int argc, char** argv) {
    QTemporaryDir folder;
    if (!folder.isValid())
        return 2;
    const std::string dir = folder.path().toStdString() + "/";
    vordex::platform::setProgramDirOverride(dir);
    vordex::platform::setEnv("APPDATA", dir);

    vordex::controls::startFontWarmUp(); // overlaps with the display connection
    vordex::readColumnRuleArgs(argc, argv);
    vordex::ui::VordexApplication app(argc, argv);
    vordex::setMessageBoxService(std::make_shared<vordex::ui::QtMessageBoxService>());
    vordex::setAtivaAppExceptionHook(&vordex::ui::ativaAppException);
    int result = 0;
    {
        vordex::app::TFRMVORDEX window;
        new bench::PaintedSignal(&window);
        window.show();
        result = app.exec();
    }
    return result;
}
