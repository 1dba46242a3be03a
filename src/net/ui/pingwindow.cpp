/*
 * Runs the ping dialog. On show and on each button click it reads the count and address, then runs
 * runPing on the window's worker thread, while replies come back to the GUI thread as memo lines.
 * The echo client comes from a replaceable factory. Only one run happens at a time: the button is
 * disabled while it lasts and re-enabled by runEnded or endRun. Closing or destroying the window
 * cancels the client, stops the worker and replaces the client with a fresh one.
 */
#include "net/ui/pingwindow.h"

#include "errors/convert.h"
#include "errors/exceptions.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"

#include "ui_pingwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace vordex::net {

namespace {

EchoClientFactory& clientFactory() {
    // A function-local static exists before its first use, whatever the order of static
    // initialisation.
    static EchoClientFactory f;
    return f;
}

std::unique_ptr<EchoClient> newClient() {
    // An empty factory falls back to the ICMP client.
    if (clientFactory())
        return clientFactory()();
    return std::make_unique<IcmpClient>();
}

} // namespace

void setEchoClientFactory(EchoClientFactory factory) {
    clientFactory() = std::move(factory);
}

TFRMPING::TFRMPING(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TFRMPING>()), NossoICMP(newClient()) {
    ui_->setupUi(this);
    ui_->btPing->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(ui_->btPing, &QPushButton::clicked, this, &TFRMPING::btPingClick);
}

void TFRMPING::setAddress(const QString& address) {
    ui_->edEndereco->setText(address);
}

TFRMPING::~TFRMPING() {
    endRun();
}

void TFRMPING::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only a show the program requests, not one the window system sends on its own, centres the
    // window and starts a run.
    if (event->spontaneous())
        return;
    if (QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    ui_->edEndereco->setFocus(Qt::OtherFocusReason);
    FormShow();
}

void TFRMPING::FormShow() {
    btPingClick();
}

void TFRMPING::btPingClick() {
    ::vordex::ui::guarded([&] {
        // A click while a run is active is ignored rather than starting a second run on the same
        // client.
        if (runUnderWay())
            return;
        int count = 0;
        try {
            count = strutil::strToInt(ui_->edvezes->text().toStdString());
        } catch (const EConvertError& e) {
            showMessage(kAppTitle, countErrorText(e.what()), MsgIcon::None);
            return;
        }
        ui_->mmResultado->clear();
        ui_->btPing->setEnabled(false);
        const std::string host = pingHost(ui_->edEndereco->text().toStdString());
        // The raw pointer stays valid for the run because endRun stops the worker before replacing
        // NossoICMP.
        EchoClient* client = NossoICMP.get();
        // The echo client ends its own waits (cancel()); the worker numbers
        // the run and brings its lines and its end to this thread.
        worker_.start(
            [this, client, host, count](const worker::Cancel&) {
                runPing(*client, host, count, [this](const ReplyStatus& r) {
                    // The reply is copied into the posted call, because this callback runs on the
                    // worker thread and the memo is touched only on the GUI thread.
                    worker_.post([this, r] { NossoICMPReply(r); });
                });
            },
            [this](std::exception_ptr error) { runEnded(error); });
    });
}

void TFRMPING::NossoICMPReply(const ReplyStatus& reply) {
    ui_->mmResultado->appendPlainText(QString::fromStdString(replyLine(reply)));
}

void TFRMPING::runEnded(std::exception_ptr error) {
    ::vordex::ui::guarded([&] {
        // The end box comes before the error is handled, so a failed run shows "Fim do teste!"
        // first and then the error.
        showMessage(kAppTitle, endOfRunText(), MsgIcon::None);
        ui_->btPing->setEnabled(true);
        if (error)
            ::vordex::ui::handleException(error);
    });
}

// Ends a run under way: its waiting echo returns at once, its pending lines and
// its end are dropped, and a fresh client serves the next run.
void TFRMPING::endRun() {
    if (!worker_.running())
        return;
    // Cancelling first makes a waiting echo return so stop() does not wait out its timeout; the
    // old client's cancel signal stays raised, so a new client is made for the next run.
    NossoICMP->cancel();
    worker_.stop();
    NossoICMP = newClient();
    ui_->btPing->setEnabled(true);
}

void TFRMPING::done(int result) {
    endRun();
    QDialog::done(result);
}

} // namespace vordex::net
