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

constexpr int kQuadros = 12;
constexpr int kPrimeiroQuadro = 4;
// The probe starts this long after the window appears; the animation moves on
// one frame per kFrameInterval.
constexpr std::chrono::milliseconds kProbeDelay{1000};
constexpr std::chrono::milliseconds kFrameInterval{100};
// The ring of the animation: its radius and its dots' (pixels).
constexpr double kRingRadius = 17;
constexpr double kDotRadius = 4;
// Host and port in a larger font than the line above them.
constexpr int kPixelsEndereco = 16;
// The error of a probe that the user ended with Escape.
constexpr const char* kInterrompido = "Teste interrompido pelo usuário (Esc) antes de a conexão "
                                      "ser aberta.";

// The background: a gradient over the whole window.
QPixmap fundo(QSize size) {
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
QList<QPixmap> quadros(QSize size) {
    const QPointF centro(size.width() / 2.0, size.height() / 2.0);
    QList<QPixmap> lista;
    for (int q = 0; q < kQuadros; ++q) {
        QPixmap p(size);
        p.fill(Qt::transparent);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        for (int i = 0; i < kQuadros; ++i) {
            const double a = 2 * M_PI * i / kQuadros;
            const int passo = (i - q + kQuadros) % kQuadros;
            g.setBrush(QColor(255, 255, 255, 255 - passo * 18));
            g.drawEllipse(centro + QPointF(kRingRadius * std::sin(a), -kRingRadius * std::cos(a)),
                          kDotRadius, kDotRadius);
        }
        lista.append(p);
    }
    return lista;
}

} // namespace

TfrmTestaPorta::TfrmTestaPorta(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint),
      ui_(std::make_unique<Ui::TfrmTestaPorta>()) {
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    ui_->Label1->setFont(controls::boldFont(controls::kWindowFontPixels));
    ui_->Label2->setFont(controls::boldFont(kPixelsEndereco));
    // Pictures at the sizes of the form.
    ui_->Img->setPixmap(fundo(size()));
    ImageList1 = quadros(ui_->RzAnimator1->size());
    quadro_ = kPrimeiroQuadro;
    ui_->RzAnimator1->setPixmap(ImageList1[quadro_]);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kProbeDelay);
    connect(Timer1, &QTimer::timeout, this, &TfrmTestaPorta::Timer1Timer);

    animacao_ = new QTimer(this);
    animacao_->setInterval(kFrameInterval);
    connect(animacao_, &QTimer::timeout, this, &TfrmTestaPorta::proximoQuadro);
}

TfrmTestaPorta::~TfrmTestaPorta() {
    encerraTeste();
}

void TfrmTestaPorta::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
    animacao_->start();
    FormShow();
}

void TfrmTestaPorta::FormShow() {
    const HostPorta hp = comPadroes({host.toStdString(), porta.toStdString()});
    host = QString::fromStdString(hp.host);
    porta = QString::fromStdString(hp.porta);
    ui_->Label2->setText(host + QLatin1Char('/') + porta);
    Timer1->start();
}

void TfrmTestaPorta::proximoQuadro() {
    quadro_ = (quadro_ + 1) % ImageList1.size();
    ui_->RzAnimator1->setPixmap(ImageList1[quadro_]);
}

void TfrmTestaPorta::Timer1Timer() {
    ::vordex::ui::guarded([&] {
        Timer1->stop();
        if (testando())
            return;
        cancel_ = std::make_unique<platform::NetCancel>();
        const int id = ++execucao_;
        worker_ = std::thread([this, id, h = host.toStdString(), p = porta.toStdString(),
                               limite = tempoLimite, cancel = cancel_.get()] {
            const ResultadoTeste r = testaPorta(h, p, limite, cancel);
            resultado_ = r;
            QMetaObject::invokeMethod(
                this,
                [this, id, r] {
                    if (id == execucao_)
                        fimDoTeste(r);
                },
                Qt::QueuedConnection);
        });
    });
}

void TfrmTestaPorta::fimDoTeste(const ResultadoTeste& resultado) {
    ::vordex::ui::guarded([&] {
        if (worker_.joinable())
            worker_.join();
        ++execucao_;
        if (resultado.status != ResultadoTeste::Status::Cancelado)
            messageBoxes().show(mensagemTeste(resultado));
        close();
    });
}

void TfrmTestaPorta::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel))
        interrompeTeste();
    else
        QDialog::keyPressEvent(event);
}

// Ends the probe, started or still waiting for its timer, and reports it as
// every probe is reported: a connection opened before the cancel reached it
// counts as opened; otherwise the failure names the interruption.
void TfrmTestaPorta::interrompeTeste() {
    ::vordex::ui::guarded([&] {
        if (!Timer1->isActive() && !testando())
            return; // ended already: its box has been shown
        const bool iniciado = testando();
        encerraTeste();
        ResultadoTeste r{ResultadoTeste::Status::Falha, kInterrompido};
        if (iniciado && resultado_.status != ResultadoTeste::Status::Cancelado)
            r = resultado_;
        messageBoxes().show(mensagemTeste(r));
        close();
    });
}

// Ends a probe under way at once; its outcome is dropped.
void TfrmTestaPorta::encerraTeste() {
    Timer1->stop();
    animacao_->stop();
    if (!worker_.joinable())
        return;
    ++execucao_;
    cancel_->raise();
    worker_.join();
}

void TfrmTestaPorta::done(int result) {
    encerraTeste();
    QDialog::done(result);
}

} // namespace vordex::net
