// TFRMPING: sends echo requests to an address and lists one line per reply.
// The echoes run on a thread of the window, so that it stays drawn and answers
// while an echo waits; closing the window ends a run at once.
#pragma once

#include "net/ping.h"
#include "worker/worker.h"

#include <QDialog>

#include <exception>
#include <functional>
#include <memory>

namespace Ui {
class TFRMPING;
}

namespace vordex::net {

class TFRMPING : public QDialog {
    Q_OBJECT
public:
    explicit TFRMPING(QWidget* owner = nullptr);
    ~TFRMPING() override;

    // True while a run is under way.
    bool runUnderWay() const { return worker_.running(); }

    // The address to ping, set by the opener before the window is shown.
    void setAddress(const QString& address);

public slots:
    void FormShow();
    void btPingClick();
    void NossoICMPReply(const vordex::net::ReplyStatus& reply);
    // Closing ends a run under way before the window goes.
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void runEnded(std::exception_ptr error);
    void endRun();

    std::unique_ptr<Ui::TFRMPING> ui_; // the form: controls named as the system names them
    std::unique_ptr<EchoClient> NossoICMP;
    worker::Worker worker_{this}; // its run's lines and end come while it is current
};

// Which echo client new ping windows use; an empty factory restores the ICMP
// client (tests give a client of their own).
using EchoClientFactory = std::function<std::unique_ptr<EchoClient>()>;
void setEchoClientFactory(EchoClientFactory factory);

} // namespace vordex::net
