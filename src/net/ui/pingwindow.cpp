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

EchoClientFactory& fabrica() {
    static EchoClientFactory f;
    return f;
}

std::unique_ptr<EchoClient> novoCliente() {
    if (fabrica())
        return fabrica()();
    return std::make_unique<IcmpClient>();
}

} // namespace

void setEchoClientFactory(EchoClientFactory factory) {
    fabrica() = std::move(factory);
}

TFRMPING::TFRMPING(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::TFRMPING>()), NossoICMP(novoCliente()) {
    ui_->setupUi(this);
    pnEndereco = ui_->pnEndereco;
    Label1 = ui_->Label1;
    edEndereco = ui_->edEndereco;
    btPing = ui_->btPing;
    Label2 = ui_->Label2;
    edvezes = ui_->edvezes;
    pnResultado = ui_->pnResultado;
    mmResultado = ui_->mmResultado;
    btPing->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    connect(btPing, &QPushButton::clicked, this, &TFRMPING::btPingClick);
}

TFRMPING::~TFRMPING() {
    encerraExecucao();
}

void TFRMPING::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    edEndereco->setFocus(Qt::OtherFocusReason);
    FormShow();
}

void TFRMPING::FormShow() {
    btPingClick();
}

void TFRMPING::btPingClick() {
    ::vordex::ui::guarded([&] {
        if (emExecucao())
            return;
        int vezes = 0;
        try {
            vezes = strutil::strToInt(edvezes->text().toStdString());
        } catch (const EConvertError& e) {
            showMessage(plainTitle(), countErrorText(e.what()), MsgIcon::None);
            return;
        }
        mmResultado->clear();
        btPing->setEnabled(false);
        const std::string host = pingHost(edEndereco->text().toStdString());
        const int id = ++execucao_;
        EchoClient* cliente = NossoICMP.get();
        worker_ = std::thread([this, cliente, host, vezes, id] {
            std::exception_ptr erro;
            try {
                runPing(*cliente, host, vezes, [this, id](const ReplyStatus& r) {
                    QMetaObject::invokeMethod(
                        this,
                        [this, id, r] {
                            if (id == execucao_)
                                NossoICMPReply(r);
                        },
                        Qt::QueuedConnection);
                });
            } catch (...) {
                erro = std::current_exception();
            }
            QMetaObject::invokeMethod(
                this,
                [this, id, erro] {
                    if (id == execucao_)
                        fimDaExecucao(erro);
                },
                Qt::QueuedConnection);
        });
    });
}

void TFRMPING::NossoICMPReply(const ReplyStatus& reply) {
    mmResultado->appendPlainText(QString::fromStdString(replyLine(reply)));
}

void TFRMPING::fimDaExecucao(std::exception_ptr erro) {
    ::vordex::ui::guarded([&] {
        if (worker_.joinable())
            worker_.join();
        ++execucao_;
        showMessage(plainTitle(), endOfRunText(), MsgIcon::None);
        btPing->setEnabled(true);
        if (erro)
            ::vordex::ui::handleException(erro);
    });
}

// Ends a run under way: its waiting echo returns at once, its pending lines and
// its end are dropped, and a fresh client serves the next run.
void TFRMPING::encerraExecucao() {
    if (!worker_.joinable())
        return;
    ++execucao_;
    NossoICMP->cancel();
    worker_.join();
    NossoICMP = novoCliente();
    btPing->setEnabled(true);
}

void TFRMPING::done(int result) {
    encerraExecucao();
    QDialog::done(result);
}

} // namespace vordex::net
