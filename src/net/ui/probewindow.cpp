#include "net/ui/probewindow.h"

#include "controls/fonts.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"

#include "ui_probewindow.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace vordex::net {

TfrmTestaPorta* frmTestaPorta = nullptr;

namespace {

constexpr int kFrames = 12;
constexpr int kFirstFrame = 4;
// The probe starts this long after the window appears; the animation moves on
// one frame per kFrameInterval.
constexpr std::chrono::milliseconds kProbeDelay{1000};
constexpr std::chrono::milliseconds kFrameInterval{100};
// The ring of the animation: its radius and its dots' (pixels).
constexpr double kRingRadius = 17;
constexpr double kDotRadius = 4;
// Host and port in a larger font than the line above them.
constexpr int kAddressPixels = 16;
// The error of a probe that the user ended with Escape.
constexpr const char* kInterrupted = "Teste interrompido pelo usuário (Esc) antes de a conexão "
                                     "ser aberta.";

// The background: a gradient over the whole window.
QPixmap background(QSize size) {
    QPixmap p(size);
    QPainter g(&p);
    QLinearGradient grad(0, 0, 0, size.height());
    grad.setColorAt(0, QColor(30, 70, 140));
    grad.setColorAt(1, QColor(10, 30, 80));
    g.fillRect(p.rect(), grad);
    return p;
}

// A ring of dots whose bright dot moves one step per frame, each frame of
// `size`.
QList<QPixmap> frames(QSize size) {
    const QPointF centre(size.width() / 2.0, size.height() / 2.0);
    QList<QPixmap> list;
    for (int q = 0; q < kFrames; ++q) {
        QPixmap p(size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        for (int i = 0; i < kFrames; ++i) {
            const double a = 2 * M_PI * i / kFrames;
            const int step = (i - q + kFrames) % kFrames;
            g.setBrush(QColor(255, 255, 255, 255 - step * 18));
            g.drawEllipse(centre + QPointF(kRingRadius * std::sin(a), -kRingRadius * std::cos(a)),
                          kDotRadius, kDotRadius);
        }
        list.append(p);
    }
    return list;
}

} // namespace

TfrmTestaPorta::TfrmTestaPorta(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::TfrmTestaPorta>()) {
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    ui_->Label1->setFont(controls::boldFont(controls::kWindowFontPixels));
    ui_->Label2->setFont(controls::boldFont(kAddressPixels));
    // Pictures at the sizes of the form.
    ui_->Img->setPixmap(background(size()));
    ImageList1 = frames(ui_->RzAnimator1->size());
    frame_ = kFirstFrame;
    ui_->RzAnimator1->setPixmap(ImageList1[frame_]);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kProbeDelay);
    connect(Timer1, &QTimer::timeout, this, &TfrmTestaPorta::Timer1Timer);

    animation_ = new QTimer(this);
    animation_->setInterval(kFrameInterval);
    connect(animation_, &QTimer::timeout, this, &TfrmTestaPorta::nextFrame);
}

TfrmTestaPorta::~TfrmTestaPorta() {
    endProbe();
}

void TfrmTestaPorta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    animation_->start();
    FormShow();
}

void TfrmTestaPorta::FormShow() {
    const HostPort hp = withDefaults({host.toStdString(), porta.toStdString()});
    host = QString::fromStdString(hp.host);
    porta = QString::fromStdString(hp.porta);
    ui_->Label2->setText(host + QLatin1Char('/') + porta);
    Timer1->start();
}

void TfrmTestaPorta::nextFrame() {
    frame_ = (frame_ + 1) % ImageList1.size();
    ui_->RzAnimator1->setPixmap(ImageList1[frame_]);
}

void TfrmTestaPorta::Timer1Timer() {
    ::vordex::ui::guarded([&] {
        Timer1->stop();
        if (testing())
            return;
        result_ = {ProbeResult::Status::Cancelled, {}};
        worker_.start(
            [this, h = host.toStdString(), p = porta.toStdString(), bound = timeLimit](
                const worker::Cancel& cancel) { result_ = testaPorta(h, p, bound, cancel.get()); },
            [this](std::exception_ptr error) {
                if (error)
                    ::vordex::ui::handleException(error);
                else
                    probeEnded(result_);
            });
    });
}

void TfrmTestaPorta::probeEnded(const ProbeResult& result) {
    ::vordex::ui::guarded([&] {
        if (result.status != ProbeResult::Status::Cancelled)
            messageBoxes().show(probeMessage(result));
        close();
    });
}

void TfrmTestaPorta::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel))
        interruptProbe();
    else
        QDialog::keyPressEvent(event);
}

// Ends the probe, started or still waiting for its timer, and reports it as
// every probe is reported: a connection opened before the cancel reached it
// counts as opened; otherwise the failure names the interruption.
void TfrmTestaPorta::interruptProbe() {
    ::vordex::ui::guarded([&] {
        if (!Timer1->isActive() && !testing())
            return; // ended already: its box has been shown
        const bool started = testing();
        endProbe();
        ProbeResult r{ProbeResult::Status::Failure, kInterrupted};
        if (started && result_.status != ProbeResult::Status::Cancelled)
            r = result_;
        messageBoxes().show(probeMessage(r));
        close();
    });
}

// Ends a probe under way at once; its outcome is dropped.
void TfrmTestaPorta::endProbe() {
    Timer1->stop();
    animation_->stop();
    worker_.stop();
}

void TfrmTestaPorta::done(int result) {
    endProbe();
    QDialog::done(result);
}

} // namespace vordex::net
