#include "cleanup/ui/limpausrwin.h"

#include "ui_limpausrwin.h"

#include "controls/fonts.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "net/ui/waitwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace vordex::cleanup::ui {

TfrmLimpaUsrWin* frmLimpaUsrWin = nullptr;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The run starts this long after the window shows (unless tests change it).
constexpr int kStartDelayMs = 100;
// A wait keeps the window drawn in steps of this many milliseconds.
constexpr int kDrawStepMs = 20;
// Widths of the list's columns: profile, status (pixels).
constexpr int kProfileColumnWidth = 300;
constexpr int kStatusColumnWidth = 100;

// Thrown from a step of the run to stop it for the program's end.
struct Interrompida {};

// What a line break inside a name or path looks like in the window: the
// pilcrow, which the window font has, so that the row keeps its height.
const QString kQuebraVisivel = QStringLiteral("\u00B6"); // ¶

// `texto` on one line: every line break in it (CR LF counted once) shown as
// kQuebraVisivel, so that a name holding one keeps to its row.
QString umaLinha(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto.at(i).unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('\n'))
                ++i;
            [[fallthrough]];
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
            r += kQuebraVisivel;
            break;
        default:
            r += texto.at(i);
        }
    }
    return r;
}

// The run's progress shown in the window's controls.
class Tela : public Observador {
public:
    Tela(TfrmLimpaUsrWin& w, ::Ui::TfrmLimpaUsrWin& form) : w_(w), form_(form) {}
    void listou(const std::vector<Entrada>& entradas) override {
        form_.ListView1->clear();
        for (const auto& e : entradas) {
            // A second sub-item "..." is kept, as the list always had one.
            auto* item =
                new QTreeWidgetItem(QStringList{umaLinha(q(e.nome)), q(e.status), q("...")});
            form_.ListView1->addTopLevelItem(item);
        }
    }
    void progresso(int posicao, int maximo) override {
        form_.PROGRESS->setMaximum(maximo);
        form_.PROGRESS->setValue(posicao);
    }
    // Each entry is a step at which the run stops for the program's end: the
    // pending events (a termination request among them) are taken first.
    void examinando(const std::string& pasta) override {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (w_.encerrando())
            throw Interrompida{};
        form_.lbPastaUsrLimpar->setText(umaLinha(q(pasta)));
        form_.lbPastaUsrLimpar->repaint();
    }
    void statusMudou(std::size_t i, const std::string& status) override {
        if (auto* item = form_.ListView1->topLevelItem(static_cast<int>(i)))
            item->setText(1, q(status));
    }

private:
    TfrmLimpaUsrWin& w_;
    ::Ui::TfrmLimpaUsrWin& form_;
};

} // namespace

Ganchos& TfrmLimpaUsrWin::ganchosPadrao() {
    static Ganchos g = [] {
        Ganchos r = ganchosReais();
        r.espera = nullptr; // the window's own
        return r;
    }();
    return g;
}

// Waits with the screen kept drawn; the user's input waits meanwhile. The
// program's end cuts it short.
void TfrmLimpaUsrWin::esperaDesenhando(int ms) {
    QElapsedTimer relogio;
    relogio.start();
    while (relogio.elapsed() < ms && !encerrando_) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, kDrawStepMs);
        QThread::msleep(kDrawStepMs);
    }
}

int& TfrmLimpaUsrWin::intervaloTimer() {
    static int ms = kStartDelayMs;
    return ms;
}

TfrmLimpaUsrWin::TfrmLimpaUsrWin(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(new ::Ui::TfrmLimpaUsrWin), ganchos_(ganchosPadrao()) {
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    for (QLabel* pasta : {ui_->lbPastaUsrWin, ui_->lbPastaUsrLimpar})
        pasta->setFont(controls::boldFont(controls::kWindowFontPixels));
    ui_->ListView1->setColumnWidth(0, kProfileColumnWidth);
    ui_->ListView1->setColumnWidth(1, kStatusColumnWidth);
    if (const QScreen* tela = QGuiApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(false);
    Timer1->setInterval(intervaloTimer());
    connect(Timer1, &QTimer::timeout, this, &TfrmLimpaUsrWin::Timer1Timer);
    FormCreate();
}

TfrmLimpaUsrWin::~TfrmLimpaUsrWin() {
    if (frmLimpaUsrWin == this)
        frmLimpaUsrWin = nullptr;
}

void TfrmLimpaUsrWin::FormCreate() {
    Timer1->stop();
}

void TfrmLimpaUsrWin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmLimpaUsrWin::FormShow() {
    ui_->lbPastaUsrWin->setText(umaLinha(pastaUsrWin));
    Timer1->start();
}

void TfrmLimpaUsrWin::Timer1Timer() {
    ::vordex::ui::guarded([&] {
        Timer1->stop();
        if (encerrando_)
            return;
        try {
            limpar();
        } catch (const Interrompida&) {
            return;
        }
        if (encerrando_)
            return;
        messageBoxes().show({kAttentionTitle, "Limpeza terminada!", MsgIcon::Information,
                             MsgButtons::Ok, MsgResult::Ok});
    });
}

void TfrmLimpaUsrWin::limpar() {
    executando_ = true;
    auto* aguarde = new net::TfrmAguardeVista(this);
    net::frmAguardeVista = aguarde;
    struct Fim {
        TfrmLimpaUsrWin& w;
        net::TfrmAguardeVista* aguarde;
        ~Fim() {
            net::frmAguardeVista = nullptr;
            delete aguarde;
            w.executando_ = false;
        }
    } fim{*this, aguarde};
    aguarde->show();
    aguarde->repaint();

    Tela tela(*this, *ui_);
    Ganchos ganchos = ganchos_;
    if (!ganchos.espera)
        ganchos.espera = [this](int ms) { esperaDesenhando(ms); };
    Limpeza limpeza(regraDoProcesso(pastaUsrWin.toStdString(), compPastaUsrWin.toStdString()), tela,
                    std::move(ganchos));
    limpeza.limpar();
}

void TfrmLimpaUsrWin::encerra() {
    encerrando_ = true;
    Timer1->stop();
    QDialog::reject();
}

void TfrmLimpaUsrWin::closeEvent(QCloseEvent* event) {
    // The user cannot stop a run once started: the window stays until it ends.
    if (executando_ && !encerrando_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmLimpaUsrWin::reject() {
    if (!executando_ || encerrando_)
        QDialog::reject();
}

} // namespace vordex::cleanup::ui
