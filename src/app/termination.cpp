#include "app/termination.h"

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
constexpr int kStepMs = 50;
} // namespace

Termination::Termination(TFRMVORDEX& window, int asked) : QObject(&window), window_(window) {
    steps_.setInterval(kStepMs);
    connect(&steps_, &QTimer::timeout, this, [this] { ui::guarded([this] { step(); }); });
    if (asked < 0)
        return;
    auto* warning = new QSocketNotifier(asked, QSocketNotifier::Read, this);
    connect(warning, &QSocketNotifier::activated, this, [this] {
        if (platform::takeTerminationRequests())
            asks();
    });
}

void Termination::asks() {
    steps_.start();
    ui::guarded([this] { step(); });
}

// Closes the innermost window that holds a loop of its own (a menu, a box, a
// dialog: its opener goes on once that loop returns), and the main window
// once nothing is left over it. Each window's close ends what it runs.
void Termination::step() {
    if (QWidget* menu = QApplication::activePopupWidget()) {
        menu->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* cleaning = qobject_cast<cleanup::ui::TfrmLimpaUsrWin*>(modal))
            cleaning->terminate(); // its user cannot close it during a run
        else if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    // During a connection test the window closes when the test ends.
    window_.close();
}

} // namespace vordex::app
