// TfrmTestaPorta: a small borderless window that shows the host and port being
// tried, opens one TCP connection a second after it appears, reports the
// outcome in a box and closes itself. The connection is tried on a thread of
// the window, so that its animation keeps running meanwhile.
#pragma once

#include "net/probe.h"
#include "worker/worker.h"

#include <QDialog>
#include <QList>
#include <QPixmap>

#include <chrono>
#include <memory>

class QKeyEvent;
class QTimer;
namespace Ui {
class TfrmTestaPorta;
}

namespace vordex::net {

class TfrmTestaPorta : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTestaPorta(QWidget* owner = nullptr);
    ~TfrmTestaPorta() override;

    // Set by the opener before the window is shown.
    QString host;
    QString porta;
    // How long the connection may take to open.
    std::chrono::milliseconds timeLimit = kConnectTimeout;

    QList<QPixmap> ImageList1; // frames of the animation, 48 x 48

    // Frame of ImageList1 in view.
    int currentFrame() const { return frame_; }
    // True while the connection is being tried.
    bool testing() const { return worker_.running(); }

public slots:
    void FormShow();
    void Timer1Timer();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Escape ends the probe and shows how it ended, as every probe ends.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void probeEnded(const ProbeResult& result);
    void interruptProbe();
    void endProbe();
    void nextFrame();

    std::unique_ptr<Ui::TfrmTestaPorta> ui_; // the form: controls named as the system names them
    QTimer* Timer1 = nullptr;                // starts the probe a second after the window shows
    QTimer* animation_ = nullptr;
    int frame_ = 4;
    ProbeResult result_;          // the worker's, read once its run ended
    worker::Worker worker_{this}; // the probe's cancel reaches its connect
};

// The probe window in use, or null.
extern TfrmTestaPorta* frmTestaPorta;

} // namespace vordex::net
