#include "cleanup/ui/limpausrwin.h"

#include "ui_limpausrwin.h"

#include "controls/fonts.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "net/ui/waitwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <thread>

namespace vordex::cleanup::ui {

TfrmLimpaUsrWin* frmLimpaUsrWin = nullptr;

namespace {

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

// The run starts this long after the window shows (unless tests change it).
constexpr int kStartDelayMs = 100;
// How often a wait of the run looks at its cancel signal.
constexpr std::chrono::milliseconds kCancelCheck{20};
// Widths of the list's columns: profile, status (pixels).
constexpr int kProfileColumnWidth = 300;
constexpr int kStatusColumnWidth = 100;

// Thrown from a step of the run to stop it for the program's end.
struct Interrupted {};

// What a line break inside a name or path looks like in the window: the
// pilcrow, which the window font has, so that the row keeps its height.
const QString kVisibleBreak = QStringLiteral("\u00B6"); // ¶

// `text` on one line: every line break in it (CR LF counted once) shown as
// kVisibleBreak, so that a name holding one keeps to its row.
QString oneLine(const QString& text) {
    QString r;
    r.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        switch (c) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            [[fallthrough]];
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\u0085':
        case u'\u2028':
        case u'\u2029':
            r += kVisibleBreak;
            break;
        default:
            r += text.at(i);
        }
    }
    return r;
}

// A profile's status as the list shows it.
QString statusText(Status status) {
    switch (status) {
    case Status::NotFound:
        return q("Não encontrado");
    case Status::Clean:
        return q("Limpo");
    case Status::Error:
        return q("Erro");
    case Status::NotExamined:
        break;
    }
    return q("...");
}

// The run's progress shown in the window's controls.
class ProgressView : public Observer {
public:
    ProgressView(TfrmLimpaUsrWin& w, ::Ui::TfrmLimpaUsrWin& form) : w_(w), form_(form) {}
    void listed(const std::vector<Entry>& entries) override {
        form_.ListView1->clear();
        for (const auto& e : entries) {
            // A second sub-item "..." is kept, as the list always had one.
            auto* item = new QTreeWidgetItem(
                QStringList{oneLine(q(e.name)), statusText(e.status), q("...")});
            form_.ListView1->addTopLevelItem(item);
        }
    }
    void progress(int position, int maximum) override {
        form_.PROGRESS->setMaximum(maximum);
        form_.PROGRESS->setValue(position);
    }
    // Each entry is a step at which the run stops for the program's end: the
    // pending events (a termination request among them) are taken first.
    void examining(const std::string& folder) override {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (w_.terminating())
            throw Interrupted{};
        form_.lbPastaUsrLimpar->setText(oneLine(q(folder)));
        form_.lbPastaUsrLimpar->repaint();
    }
    void statusChanged(std::size_t i, Status status) override {
        if (auto* item = form_.ListView1->topLevelItem(static_cast<int>(i)))
            item->setText(1, statusText(status));
    }

private:
    TfrmLimpaUsrWin& w_;
    ::Ui::TfrmLimpaUsrWin& form_;
};

} // namespace

Hooks& TfrmLimpaUsrWin::defaultHooks() {
    static Hooks g = [] {
        Hooks r = realHooks();
        r.wait = nullptr; // the window's own
        return r;
    }();
    return g;
}

// Waits on the worker with the screen kept drawn; the user's input waits
// meanwhile. The program's end cancels it at once, and the run stops there.
void TfrmLimpaUsrWin::waitDrawing(int ms) {
    try {
        worker_.wait([ms](const worker::Cancel& cancel) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (!cancel->raised() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(kCancelCheck);
        });
    } catch (const worker::Cancelled&) {
        throw Interrupted{};
    }
}

int& TfrmLimpaUsrWin::timerInterval() {
    static int ms = kStartDelayMs;
    return ms;
}

TfrmLimpaUsrWin::TfrmLimpaUsrWin(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint),
      ui_(new ::Ui::TfrmLimpaUsrWin), hooks_(defaultHooks()) {
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    for (QLabel* folder : {ui_->lbPastaUsrWin, ui_->lbPastaUsrLimpar})
        folder->setFont(controls::boldFont(controls::kWindowFontPixels));
    ui_->ListView1->setColumnWidth(0, kProfileColumnWidth);
    ui_->ListView1->setColumnWidth(1, kStatusColumnWidth);
    if (const QScreen* view = QGuiApplication::primaryScreen())
        move(view->availableGeometry().center() - rect().center());

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setSingleShot(false);
    Timer1->setInterval(timerInterval());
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
    ui_->lbPastaUsrWin->setText(oneLine(pastaUsrWin));
    Timer1->start();
}

void TfrmLimpaUsrWin::Timer1Timer() {
    ::vordex::ui::guarded([&] {
        Timer1->stop();
        if (terminating_)
            return;
        try {
            limpar();
        } catch (const Interrupted&) {
            return;
        }
        if (terminating_)
            return;
        messageBoxes().show({kAttentionTitle, "Limpeza terminada!", MsgIcon::Information,
                             MsgButtons::Ok, MsgResult::Ok});
    });
}

void TfrmLimpaUsrWin::limpar() {
    running_ = true;
    auto* waitWindow = new net::TfrmAguardeVista(this);
    net::frmAguardeVista = waitWindow;
    struct End {
        TfrmLimpaUsrWin& w;
        net::TfrmAguardeVista* waitWindow;
        ~End() {
            net::frmAguardeVista = nullptr;
            delete waitWindow;
            w.running_ = false;
        }
    } end{*this, waitWindow};
    waitWindow->show();
    waitWindow->repaint();

    ProgressView view(*this, *ui_);
    Hooks hooks = hooks_;
    if (!hooks.wait)
        hooks.wait = [this](int ms) { waitDrawing(ms); };
    CleanupRun cleaning(processRule(pastaUsrWin.toStdString(), compPastaUsrWin.toStdString()), view,
                        std::move(hooks));
    cleaning.limpar();
}

void TfrmLimpaUsrWin::terminate() {
    terminating_ = true;
    worker_.cancel();
    Timer1->stop();
    QDialog::reject();
}

void TfrmLimpaUsrWin::closeEvent(QCloseEvent* event) {
    // The user cannot stop a run once started: the window stays until it ends.
    if (running_ && !terminating_)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TfrmLimpaUsrWin::reject() {
    if (!running_ || terminating_)
        QDialog::reject();
}

} // namespace vordex::cleanup::ui
