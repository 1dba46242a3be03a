#include "app/encerramento.h"

#include "app/mainwindow.h"
#include "cleanup/ui/limpausrwin.h"
#include "errors/ui/apphandler.h"
#include "platform/platform.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

namespace vordex::app {

namespace {
// Between two steps: a closed window's loop returns to its opener meanwhile.
constexpr int kPassoMs = 50;
} // namespace

Encerramento::Encerramento(TFRMVORDEX& janela, int pedidos) : QObject(&janela), janela_(janela) {
    passos_.setInterval(kPassoMs);
    connect(&passos_, &QTimer::timeout, this, [this] { ui::guarded([this] { passo(); }); });
    if (pedidos < 0)
        return;
    auto* aviso = new QSocketNotifier(pedidos, QSocketNotifier::Read, this);
    connect(aviso, &QSocketNotifier::activated, this, [this] {
        if (platform::takeTerminationRequests())
            pede();
    });
}

void Encerramento::pede() {
    passos_.start();
    ui::guarded([this] { passo(); });
}

// Closes the innermost window that holds a loop of its own (a menu, a box, a
// dialog: its opener goes on once that loop returns), and the main window
// once nothing is left over it. Each window's close ends what it runs.
void Encerramento::passo() {
    if (QWidget* menu = QApplication::activePopupWidget()) {
        menu->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* limpeza = qobject_cast<cleanup::ui::TfrmLimpaUsrWin*>(modal))
            limpeza->encerra(); // its user cannot close it during a run
        else if (auto* dialogo = qobject_cast<QDialog*>(modal))
            dialogo->reject();
        else
            modal->close();
        return;
    }
    // During a connection test the window closes when the test ends.
    janela_.close();
}

} // namespace vordex::app
