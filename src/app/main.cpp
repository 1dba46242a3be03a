#include "app/mainwindow.h"
#include "controls/fonts.h"
#include "db/connection.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "errors/ui/qttranslation.h"
#include "platform/platform.h"
#include "settings/location.h"

#include <QSocketNotifier>

#include <memory>

int main(int argc, char** argv) {
    // "design" and "ignorapk" switch the key-column rule for the whole run.
    vordex::controls::startFontWarmUp(); // overlaps with the display connection
    vordex::readColumnRuleArgs(argc, argv);
    vordex::ui::VordexApplication app(argc, argv);
    vordex::ui::installQtTranslation(); // "Sim"/"Não" on the boxes' buttons
    vordex::setMessageBoxService(std::make_shared<vordex::ui::QtMessageBoxService>());
    // The first settings lookup switches to the translating error handler.
    vordex::setAtivaAppExceptionHook(&vordex::ui::ativaAppException);

    // SIGINT and SIGTERM close the window as its close box does (the settings
    // are saved as at any close); caught before the Firebird client installs
    // handlers of its own, which then pass them on.
    const int pedidos = vordex::platform::terminationRequests();

    int resultado = 0;
    {
        vordex::app::TFRMVORDEX janela;
        if (pedidos >= 0) {
            auto* aviso = new QSocketNotifier(pedidos, QSocketNotifier::Read, &app);
            QObject::connect(aviso, &QSocketNotifier::activated, &janela, [&janela] {
                if (vordex::platform::takeTerminationRequests())
                    janela.close();
            });
        }
        janela.show();
        resultado = app.exec();
    } // the window's destruction saves the settings
    return resultado;
}
