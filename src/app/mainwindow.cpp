#include "app/mainwindow.h"

#include "app/diagnosticwindow.h"
#include "app/helptexts.h"
#include "app/pickers.h"
#include "app/runtrace.h"
#include "app/testview.h"
#include "cleanup/opener.h"
#include "cleanup/ui/limpausrwin.h"
#include "conntest/run.h"
#include "controls/colors.h"
#include "controls/evcheckbox.h"
#include "controls/evhintballoon.h"
#include "controls/fonts.h"
#include "controls/imagelist.h"
#include "controls/maskedit.h"
#include "db/connection.h"
#include "db/versions.h"
#include "diagnosis/settings.h"
#include "errors/exceptions.h"
#include "errors/messagebox.h"
#include "errors/ui/apphandler.h"
#include "net/probe.h"
#include "net/ui/pingwindow.h"
#include "net/ui/probewindow.h"
#include "platform/platform.h"
#include "settings/toolconfig.h"
#include "station/load.h"
#include "station/save.h"
#include "station/text.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <utility>

namespace vordex::app {

TFRMVORDEX* FRMVORDEX = nullptr;

namespace {

using station::Field;

// A one-line field: line breaks typed or pasted are left out.
class OneLine : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const QString before = input;
        input = QString::fromStdString(station::withoutLineBreaks(before.toStdString()));
        if (input != before) {
            const QString upTo = before.left(pos);
            pos -= int(upTo.count(QLatin1Char('\r')) + upTo.count(QLatin1Char('\n')));
        }
        return Acceptable;
    }
};

using controls::kMoneyGreen;
const QColor kSkyBlue(166, 202, 240);
const QColor kLightSalmon(255, 160, 122);
const QColor kLightYellow(255, 255, 225);
const QColor kMaroon(128, 0, 0);

// The balloon hints: how long one stays, and how long the mouse rests on a
// control before its hint shows (milliseconds).
constexpr quint16 kHintPause = 4000;
constexpr quint16 kHintTime = 800;

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string s(const QString& q) {
    return q.toStdString();
}

// Flat, read-only help text: maroon on the colour of its database, as high
// as its lines.
void helpMemo(QPlainTextEdit* m, const QStringList& lines, const QColor& background) {
    // Through the document: the edit's own setter lays the text out at once,
    // even on a page not shown yet; this way it is laid out when first shown.
    m->document()->setPlainText(lines.join(QLatin1Char('\n')));
    m->document()->setDocumentMargin(1);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Text, kMaroon);
    m->setPalette(p);
    const QFontMetrics fm = m->fontMetrics();
    const int line = std::max(fm.height(), fm.lineSpacing());
    const int height = static_cast<int>(lines.size()) * line + 4;
    m->setFixedHeight(height);
}

void versionLine(QLabel* l) {
    l->setTextFormat(Qt::PlainText); // versions as the server gives them, never markup
    QPalette p = l->palette();
    p.setColor(QPalette::Window, kMoneyGreen);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
}

void selectItem(QComboBox* combo, const std::string& text) {
    int i = combo->findText(q(text));
    if (i >= 0)
        combo->setCurrentIndex(i);
}

void showShareTab(QTabWidget* tabs, QWidget* share, bool visible) {
    tabs->setTabVisible(tabs->indexOf(share), visible);
}

} // namespace

TFRMVORDEX::TFRMVORDEX(QStringList arguments, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<::Ui::TFRMVORDEX>()),
      arguments_(arguments.isEmpty() ? QCoreApplication::arguments() : std::move(arguments)) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    createControls();
    connectEvents();
    if (QScreen* display = screen())
        move(display->availableGeometry().center() - rect().center());
    FRMVORDEX = this;
    FormCreate();
}

TFRMVORDEX::~TFRMVORDEX() {
    // The run ends here: the settings are saved whichever way the window closed.
    try {
        FormDestroy();
    } catch (...) {
        try {
            ui::handleException(std::current_exception());
        } catch (...) {
        }
    }
    if (FRMVORDEX == this)
        FRMVORDEX = nullptr;
}

void TFRMVORDEX::createControls() {
    // Tahoma 8 points (11 pixels), as the texts were laid out for; set first,
    // so that every control is created with it.
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    formSize_ = minimumSize();
    // Every tab's caption whole: a tab bar asks for the room of all its tabs,
    // and the window grows to it where the face draws wider than designed.
    for (QTabWidget* tabs : findChildren<QTabWidget*>()) {
        tabs->setUsesScrollButtons(false);
        tabs->setElideMode(Qt::ElideNone);
    }
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = findChild<QWidget*>(QLatin1String(d.widget));
        if (!w)
            throw std::logic_error(std::string("The form has no control ") + d.widget);
        controls_[static_cast<std::size_t>(d.field)] = w;
    }
    const ::Ui::TFRMVORDEX& f = *ui_;
    // The year and the result panel are bold.
    for (QWidget* bold :
         std::initializer_list<QWidget*>{f.edAno, f.GroupBox6, f.lbVrsCon, f.lbVrsDB})
        bold->setFont(controls::boldFont(controls::kWindowFontPixels));

    // Help texts, each on the colour of its database.
    const struct {
        QPlainTextEdit* memo;
        QStringList lines;
        QColor background;
    } helps[] = {
        {f.Memo2, serverHelpText(), kMoneyGreen},
        {f.Memo1, pathHelpText(), kMoneyGreen},
        {f.Memo19, shareHelpText(), kMoneyGreen},
        {f.Memo6, serverHelpText(), kSkyBlue},
        {f.Memo4, pathHelpText(), kSkyBlue},
        {f.Memo20, shareHelpText(), kSkyBlue},
        {f.Memo9, serverHelpText(), kLightSalmon},
        {f.Memo7, pathHelpText(), kLightSalmon},
        {f.Memo13, shareHelpText(), kLightSalmon},
        {f.Memo8, dllHelpText(), kLightYellow},
        {f.Memo3, executablesHelpText(), kLightYellow},
    };
    for (const auto& a : helps)
        helpMemo(a.memo, a.lines, a.background);

    // The options wear the pictures of ImageList2: checked, unchecked, pressed.
    ImageList2 = new controls::ImageList(23, 19, this);
    ImageList2->setObjectName(QStringLiteral("ImageList2"));
    for (const char* picture : {":/controls/glyphs/checked.png", ":/controls/glyphs/unchecked.png",
                                ":/controls/glyphs/translate.png"})
        ImageList2->add(QImage(QString::fromLatin1(picture)));
    for (controls::TEvCheckBox* option :
         {ui_->EvTerminalService, ui_->EvSemCompartilhamento, ui_->EvCidades})
        option->setGlyphs(ImageList2);

    EvHintBalloon1 = new controls::TEvHintBalloon(this);
    EvHintBalloon1->setObjectName(QStringLiteral("EvHintBalloon1"));
    EvHintBalloon1->setFont(controls::tahomaFont(controls::kWindowFontPixels));
    EvHintBalloon1->setHintPause(kHintPause);
    EvHintBalloon1->setHintTime(kHintTime);

    // Glyphs of the buttons: pictures of their own, never the icon theme,
    // whose lookup on the disk cost more than the rest of the window.
    ui_->BitBtn2->setIcon(QIcon(QStringLiteral(":/app/glyphs/database.png")));
    ui_->BitBtn3->setIcon(QIcon(QStringLiteral(":/app/glyphs/computer.png")));
    ui_->BitBtn4->setIcon(QIcon(QStringLiteral(":/app/glyphs/socket.png")));
    ui_->BitBtn1->setIcon(QIcon(QStringLiteral(":/app/glyphs/ok.png")));

    versionLine(ui_->lbVrsCon);
    versionLine(ui_->lbVrsDB);
    // A font of its own: the panel's bold caption does not reach the result lines.
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setBold(false);
    ui_->Memo5->setFont(courier);
    QPalette pMemo = ui_->Memo5->palette();
    pMemo.setColor(QPalette::Base, kMoneyGreen);
    ui_->Memo5->setPalette(pMemo);
}

// Every handler runs at its own boundary: an exception it raises goes to the
// application-wide handler there, never through Qt's event delivery.
void TFRMVORDEX::connectEvents() {
    const auto guardedSlot = [this](void (TFRMVORDEX::*slot)()) {
        return [this, slot] { ui::guarded([this, slot] { (this->*slot)(); }); };
    };
    connect(ui_->RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        ui::guarded([this, index] {
            QWidget* tab = ui_->RzPageControl1->widget(index);
            if (tab == ui_->TabSheet3)
                TabSheet3Show();
            else if (tab == ui_->TabSheet4)
                TabSheet4Show();
            else if (tab == ui_->TabSheet2)
                TabSheet2Show();
        });
    });

    // User edits make a field's value known; the signals below fire only for
    // the user's own actions, never for changes made by code. No field takes a
    // line break, typed or pasted (a masked edit takes what its mask allows).
    // These come first: a field's own handler below finds it known.
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = control(d.field);
        const auto mark = [this, field = d.field] { markKnown(field); };
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            connect(edit, &QLineEdit::textEdited, this, mark);
            if (edit->inputMask().isEmpty())
                edit->setValidator(new OneLine(edit));
        } else if (auto* list = qobject_cast<QComboBox*>(w)) {
            connect(list, &QComboBox::activated, this, mark);
        } else {
            connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, mark);
        }
    }
    connect(ui_->cbTipo, &QComboBox::activated, this, guardedSlot(&TFRMVORDEX::cbTipoChange));
    connect(ui_->EvTerminalService, &QCheckBox::clicked, this,
            guardedSlot(&TFRMVORDEX::EvTerminalServiceClick));
    connect(ui_->EvCidades, &QCheckBox::clicked, this, guardedSlot(&TFRMVORDEX::EvCidadesClick));
    connect(ui_->EvSemCompartilhamento, &QCheckBox::clicked, this,
            guardedSlot(&TFRMVORDEX::EvSemCompartilhamentoClick));

    connect(ui_->Memo5, &QPlainTextEdit::textChanged, this, guardedSlot(&TFRMVORDEX::Memo5Change));

    connect(ui_->Button1, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::Button1Click));
    connect(ui_->Button4, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::Button4Click));
    connect(ui_->Button3, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::Button3Click));
    connect(ui_->Button2, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::Button2Click));
    connect(ui_->btnEXE, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::btnEXEClick));

    connect(ui_->BitBtn1, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::BitBtn1Click));
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &TFRMVORDEX::testFromButton);
    connect(ui_->btnDiagnosticar, &QPushButton::clicked, this,
            guardedSlot(&TFRMVORDEX::btnDiagnosticarClick));
    connect(ui_->BitBtn3, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::BitBtn3Click));
    connect(ui_->BitBtn4, &QPushButton::clicked, this, guardedSlot(&TFRMVORDEX::BitBtn4Click));
    connect(ui_->sbLimpaUsrWin, &QToolButton::clicked, this,
            guardedSlot(&TFRMVORDEX::sbLimpaUsrWinClick));
}

station::StationFields TFRMVORDEX::fields() const {
    station::StationFields f;
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = control(d.field);
        if (d.ticked)
            f.*d.ticked = static_cast<QAbstractButton*>(w)->isChecked();
        else if (auto* list = qobject_cast<QComboBox*>(w))
            f.*d.text = s(list->currentText());
        else
            f.*d.text = s(static_cast<QLineEdit*>(w)->text());
    }
    return f;
}

void TFRMVORDEX::showFields(const station::StationFields& f) {
    for (const station::FieldDef& d : station::kFieldTable)
        showField(d.field, f);
}

void TFRMVORDEX::showField(Field field, const station::StationFields& f) {
    const station::FieldDef& d = station::fieldDef(field);
    QWidget* w = control(field);
    // setChecked never emits clicked: ticking by code runs no click handler.
    if (d.ticked)
        static_cast<QAbstractButton*>(w)->setChecked(f.*d.ticked);
    else if (auto* list = qobject_cast<QComboBox*>(w))
        selectItem(list, f.*d.text);
    else
        static_cast<QLineEdit*>(w)->setText(q(f.*d.text));
}

QString TFRMVORDEX::getVersaoArquivo() {
    return q(platform::fileVersion());
}

void TFRMVORDEX::AppException(std::exception_ptr error) {
    ui::plainAppException(error);
}

void TFRMVORDEX::FormCreate() {
    ui_->RzPageControl1->setCurrentWidget(ui_->TabSheet3);
    ui_->pcDB_ZOLT->setCurrentWidget(ui_->tsFisico);
    ui::setApplicationExceptionHandler(&TFRMVORDEX::AppException);
    Conexao = std::make_unique<TFDConnection>();
    std::string password;
    try {
        password = toolConfig().appPassword;
    } catch (...) {
        // An unreadable configuration leaves the password empty: the test
        // then stops with a clear message.
    }
    Conexao->setParams(conntest::connectionParams(password));
}

bool TFRMVORDEX::event(QEvent* event) {
    const bool done = QWidget::event(event);
    // The layout has taken in a change of its controls' needs.
    if (event->type() == QEvent::LayoutRequest)
        fitToLayout();
    return done;
}

void TFRMVORDEX::fitToLayout() {
    const QSize need = formSize_.expandedTo(layout()->totalMinimumSize());
    if (minimumSize() != need || maximumSize() != need)
        setFixedSize(need);
}

void TFRMVORDEX::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TFRMVORDEX::FormShow() {
    setWindowTitle(QStringLiteral("Configurações de Conexão do Sistema - Versão ") +
                   getVersaoArquivo());

    station::StationFields f = fields();
    station::FieldSet loadedFields;
    try {
        station::loadFields(f, loadedFields);
    } catch (...) {
        // Show what was loaded; the rest keeps its design-time text and stays
        // out of the saving at exit.
        showFields(f);
        known_ |= loadedFields;
        ajustaSemCompartilhamento();
        throw;
    }
    showFields(f);
    known_ |= loadedFields;
    ajustaSemCompartilhamento();
    loaded_ = true;

    if (arguments_.size() > 1 && arguments_.at(1) == QLatin1String("1"))
        ui_->BitBtn2->click();
}

void TFRMVORDEX::closeEvent(QCloseEvent* event) {
    traceRun(QStringLiteral("close"));
    // A running connection test is cancelled (its waits end at once), and
    // the close is carried out as soon as its run has unwound.
    if (testing_) {
        closePending_ = true;
        testWorker_.cancel();
        event->ignore();
        return;
    }
    ui::guarded([this] { FormClose(); });
    event->accept();
}

// Queued: a close that comes before the event loop runs (a test run started
// by the argument "1" while the window is being shown) still ends the program.
void TFRMVORDEX::FormClose() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

void TFRMVORDEX::FormDestroy() {
    if (destroyed_)
        return;
    destroyed_ = true;
    station::StationFields f = fields();
    station::FieldSet toSave = known_;
    // A year left incomplete (the window closed while it was being typed)
    // is no year: the stored one stays.
    if (!ui_->edAno->hasAcceptableInput())
        toSave.remove(Field::Ano);
    station::saveOnExit(f, toSave);
}

void TFRMVORDEX::TabSheet3Show() {
    ui_->pcDB_ZOLT->setCurrentWidget(ui_->tsFisico);
}
void TFRMVORDEX::TabSheet4Show() {
    ui_->pcDB_TABDEF->setCurrentWidget(ui_->tsFisicoTABDEF);
}
void TFRMVORDEX::TabSheet2Show() {
    ui_->pcDB_FOTOS->setCurrentWidget(ui_->tsFisicoFOTOS);
}

void TFRMVORDEX::cbTipoChange() {
    station::StationFields f = fields();
    station::fillSharePaths(f, known_);
    showFields(f);
}

void TFRMVORDEX::EvTerminalServiceClick() {
    ui_->BitBtn1->setEnabled(true);
}
void TFRMVORDEX::EvCidadesClick() {
    ui_->BitBtn1->setEnabled(true);
}
void TFRMVORDEX::EvSemCompartilhamentoClick() {
    ajustaSemCompartilhamento();
}

void TFRMVORDEX::ajustaSemCompartilhamento() {
    ui_->pcDB_ZOLT->setCurrentWidget(ui_->tsFisico);
    ui_->pcDB_TABDEF->setCurrentWidget(ui_->tsFisicoTABDEF);
    ui_->pcDB_FOTOS->setCurrentWidget(ui_->tsFisicoFOTOS);
    const bool withShare = !ui_->EvSemCompartilhamento->isChecked();
    ui_->gbCamExe->setVisible(withShare);
    showShareTab(ui_->pcDB_ZOLT, ui_->tsRede, withShare);
    showShareTab(ui_->pcDB_TABDEF, ui_->tsRedeTABDEF, withShare);
    showShareTab(ui_->pcDB_FOTOS, ui_->tsRedeFOTOS, withShare);
}

void TFRMVORDEX::Memo5Change() {
    const QColor background = ui_->Memo5->palette().color(QPalette::Base);
    for (QLabel* l : {ui_->lbVrsCon, ui_->lbVrsDB}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, background);
        l->setPalette(p);
    }
    repaint();
}

void TFRMVORDEX::pickFolderFor(QLineEdit* edit, Field field) {
    if (auto folder = pickers().pickFolder(this)) {
        edit->setText(*folder);
        markKnown(field);
    }
}

void TFRMVORDEX::Button1Click() {
    pickFolderFor(ui_->edDiretorio, Field::Diretorio);
}
void TFRMVORDEX::Button4Click() {
    pickFolderFor(ui_->edDiretorioTABDEF, Field::DiretorioTABDEF);
}
void TFRMVORDEX::Button3Click() {
    pickFolderFor(ui_->edDiretorioFOTOS, Field::DiretorioFOTOS);
}
void TFRMVORDEX::btnEXEClick() {
    pickFolderFor(ui_->edEXE, Field::EXE);
}

void TFRMVORDEX::Button2Click() {
#ifdef _WIN32
    const QString filter = QStringLiteral("dll conexão (*.dll)");
#else
    // The client library here is a shared object (libfbclient.so.2).
    const QString filter = QStringLiteral("dll conexão (*.dll *.so *.so.*)");
#endif
    if (auto file = pickers().pickFile(this, filter)) {
        ui_->edCaminhoDLL->setText(*file);
        markKnown(Field::DLL);
    }
}

void TFRMVORDEX::BitBtn1Click() {
    // During a connection test OK waits: it is carried out when the test ends.
    if (testing_) {
        okPending_ = true;
        return;
    }
    // Leaving an incomplete year for the button fails as leaving it for any
    // other control does, and nothing is saved.
    if (!ui_->edAno->hasAcceptableInput()) {
        ui_->edAno->setFocus(Qt::OtherFocusReason);
        ui_->edAno->validateEdit();
    }
    station::StationFields f = fields();
    try {
        station::saveOnOk(f, known_);
    } catch (...) {
        // The window stays open with the fields as far as the click got.
        showFields(f);
        throw;
    }
    showFields(f);
    close();
}

// Connection test of the base whose tab is in view. One at a time: the button
// stays disabled until the run ends and the input that waited meanwhile is
// handled.
void TFRMVORDEX::BitBtn2Click() {
    if (testing_)
        return;
    testing_ = true;
    ui_->BitBtn2->setEnabled(false);
    // Ended on both ways out, before a failure goes on to its box.
    try {
        runTest();
    } catch (...) {
        endTest();
        throw;
    }
    endTest();
}

void TFRMVORDEX::runTest() {
    station::StationFields f = fields();
    TestView window(*this, *ui_, f);
    conntest::ConnectionTestRun test(f, *Conexao, window, state_);
    const conntest::Base base = baseInView(*ui_);
    // Diagnosticar is offered after a run that did not succeed, and only then.
    bool succeeded = false;
    struct Offer {
        TFRMVORDEX& w;
        const bool& succeeded;
        ~Offer() { w.ui_->btnDiagnosticar->setVisible(!succeeded); }
    } offer{*this, succeeded};
    failedBase_ = base;
    testWorker_.rearm();
    try {
        succeeded = test.run(base);
    } catch (const worker::Cancelled&) {
        // The window is closing: the run ends without a word.
    }
}

// The clicks that came during the run reach a disabled button and are
// dropped; then the button is enabled again.
void TFRMVORDEX::endTest() {
    QCoreApplication::processEvents();
    ui_->BitBtn2->setEnabled(true);
    testing_ = false;
}

void TFRMVORDEX::btnDiagnosticarClick() {
    if (!frmDiagnostico_)
        frmDiagnostico_ = new TfrmDiagnostico(this);
    if (!frmDiagnostico_->running())
        frmDiagnostico_->diagnosticar(diagnosis::settingsOf(fields(), station::effectiveFile()),
                                      {failedBase_});
    frmDiagnostico_->show();
    frmDiagnostico_->raise();
}

// The Test button: the run at its own boundary, then what the user asked for
// while it ran (OK, or closing the window).
void TFRMVORDEX::testFromButton() {
    if (testing_)
        return;
    ui::guarded([this] { BitBtn2Click(); });
    const bool ok = std::exchange(okPending_, false);
    const bool closeAsked = std::exchange(closePending_, false);
    if (ok)
        ui::guarded([this] { BitBtn1Click(); });
    else if (closeAsked)
        close();
}

QString TFRMVORDEX::VERSAO_FIREBIRD() {
    return q(vordex::VERSAO_FIREBIRD(Conexao->params(), s(ui_->edCaminhoDLL->text())));
}

QString TFRMVORDEX::CNX_VERSAO_FIREBIRD() {
    return q(vordex::CNX_VERSAO_FIREBIRD(Conexao->params(), s(ui_->edCaminhoDLL->text()),
                                         state_.FsiglaCnxFireBird, state_.FvrsFBClientRequired));
}
QString TFRMVORDEX::serverOf(conntest::Base base) const {
    return qobject_cast<QLineEdit*>(control(conntest::serverField(base)))->text();
}

// Ping of the server of the base in view (the data base's from the
// client-library tab); an empty field brings its base's page into view and is
// reported instead.
void TFRMVORDEX::BitBtn3Click() {
    const conntest::Base base = baseInView(*ui_);
    const QString server = serverOf(base);
    if (server.isEmpty()) {
        ui_->RzPageControl1->setCurrentWidget(basePage(*ui_, base));
        showMessage(kAttentionTitle, "Ip ou Host do Servidor precisa ser informado!",
                    MsgIcon::Warning);
        return;
    }
    net::TFRMPING window(this);
    window.setAddress(server);
    window.exec();
}

// Probe of the port of the server of the base in view, whose page comes into
// view first (the data base's from the client-library tab).
void TFRMVORDEX::BitBtn4Click() {
    const conntest::Base base = baseInView(*ui_);
    ui_->RzPageControl1->setCurrentWidget(basePage(*ui_, base));
    const net::HostPort hp = net::hostPortOfServer(s(serverOf(base)));
    testaPorta(q(hp.host), q(hp.porta));
}

void TFRMVORDEX::testaPorta(const QString& host, const QString& porta) {
    auto window = std::make_unique<net::TfrmTestaPorta>(this);
    net::frmTestaPorta = window.get();
    window->host = host;
    window->porta = porta;
    window->exec();
    net::frmTestaPorta = nullptr;
}
// Deletes the system's per-user folder of every user profile, after the
// checks and the user's confirmation.
void TFRMVORDEX::sbLimpaUsrWinClick() {
    const auto folders =
        cleanup::deriveProfileFolders(platform::userNameValue(), platform::appDataValue());
    if (!folders.ok) {
        showMessage(kAttentionTitle, folders.message);
        return;
    }
    if (messageBoxes().show({kAttentionTitle, cleanup::confirmationText(), MsgIcon::Question,
                             MsgButtons::YesNo, MsgResult::No}) != MsgResult::Yes)
        return;
    auto window = std::make_unique<cleanup::ui::TfrmLimpaUsrWin>(this);
    cleanup::ui::frmLimpaUsrWin = window.get();
    window->pastaUsrWin = q(folders.pastaUsrWin);
    window->compPastaUsrWin = q(folders.compPastaUsrWin);
    window->exec();
}

} // namespace vordex::app
