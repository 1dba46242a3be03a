#include "app/mainwindow.h"
#include "db/connection.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "settings/location.h"

#include <memory>

int main(int argc, char** argv) {
    // "design" and "ignorapk" switch the key-column rule for the whole run.
    vordex::readColumnRuleArgs(argc, argv);
    vordex::ui::VordexApplication app(argc, argv);
    vordex::setMessageBoxService(std::make_shared<vordex::ui::QtMessageBoxService>());
    // The first settings lookup switches to the translating error handler.
    vordex::setAtivaAppExceptionHook(&vordex::ui::ativaAppException);

    int resultado = 0;
    {
        vordex::app::TFRMVORDEX janela;
        janela.show();
        resultado = app.exec();
    } // the window's destruction saves the settings
    return resultado;
}
