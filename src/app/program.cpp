#include "app/program.h"

#include "app/mainwindow.h"
#include "app/runtrace.h"
#include "app/termination.h"
#include "controls/fonts.h"
#include "db/connection.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "errors/ui/qttranslation.h"
#include "platform/platform.h"
#include "settings/location.h"

#include <memory>

namespace vordex::app {

int program(int argc, char** argv, const std::function<void(TFRMVORDEX&)>& onShow) {
    // "design" and "ignorapk" switch the key-column rule for the whole run.
    controls::startFontWarmUp(); // overlaps with the display connection
    readColumnRuleArgs(argc, argv);
    // The run's last mark, once the application object below is gone.
    struct EndMark {
        ~EndMark() { traceRun(QStringLiteral("end")); }
    } endMark;
    ui::VordexApplication app(argc, argv);
    ui::installQtTranslation(); // "Sim"/"Não" on the boxes' buttons
    setMessageBoxService(std::make_shared<ui::QtMessageBoxService>());
    // The first settings lookup switches to the translating error handler.
    setAtivaAppExceptionHook(&ui::ativaAppException);

    // SIGINT, SIGTERM and SIGHUP (its terminal closed) end the program as its
    // close box does (the settings are saved as at any close), whatever is
    // open then; caught before the Firebird client installs handlers of its
    // own, which then pass them on.
    const int asked = platform::terminationRequests();

    int result = 0;
    {
        TFRMVORDEX window;
        new Termination(window, asked);
        window.show();
        traceRun(QStringLiteral("shown"));
        traceFonts(window);
        if (onShow)
            onShow(window);
        result = app.exec();
        traceRun(QStringLiteral("loop-end"));
    } // the window's destruction saves the settings
    traceRun(QStringLiteral("saved"));
    return result;
}

} // namespace vordex::app
