#include "app/mainwindow.h"

#include "app/helptexts.h"
#include "app/pickers.h"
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
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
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
class UmaLinha : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const QString antes = input;
        input = QString::fromStdString(station::semQuebrasDeLinha(antes.toStdString()));
        if (input != antes) {
            const QString ate = antes.left(pos);
            pos -= int(ate.count(QLatin1Char('\r')) + ate.count(QLatin1Char('\n')));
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
void memoAjuda(QPlainTextEdit* m, const QStringList& lines, const QColor& fundo) {
    // Through the document: the edit's own setter lays the text out at once,
    // even on a page not shown yet; this way it is laid out when first shown.
    m->document()->setPlainText(lines.join(QLatin1Char('\n')));
    m->document()->setDocumentMargin(1);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, fundo);
    p.setColor(QPalette::Text, kMaroon);
    m->setPalette(p);
    const QFontMetrics fm = m->fontMetrics();
    const int linha = std::max(fm.height(), fm.lineSpacing());
    const int altura = static_cast<int>(lines.size()) * linha + 4;
    m->setFixedHeight(altura);
}

void linhaVersao(QLabel* l) {
    l->setTextFormat(Qt::PlainText); // versions as the server gives them, never markup
    QPalette p = l->palette();
    p.setColor(QPalette::Window, kMoneyGreen);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
}

void selecionaItem(QComboBox* combo, const std::string& texto) {
    int i = combo->findText(q(texto));
    if (i >= 0)
        combo->setCurrentIndex(i);
}

void mostraAbaRede(QTabWidget* abas, QWidget* rede, bool visivel) {
    abas->setTabVisible(abas->indexOf(rede), visivel);
}

} // namespace

TFRMVORDEX::TFRMVORDEX(QStringList argumentos, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<::Ui::TFRMVORDEX>()),
      argumentos_(argumentos.isEmpty() ? QCoreApplication::arguments() : std::move(argumentos)) {
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    criaControles();
    ligaEventos();
    if (QScreen* tela = screen())
        move(tela->availableGeometry().center() - rect().center());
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

void TFRMVORDEX::criaControles() {
    // Tahoma 8 points (11 pixels), as the texts were laid out for; set first,
    // so that every control is created with it.
    setFont(controls::tahomaFont(controls::kWindowFontPixels));
    ui_->setupUi(this);
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = findChild<QWidget*>(QLatin1String(d.widget));
        if (!w)
            throw std::logic_error(std::string("The form has no control ") + d.widget);
        controles_[static_cast<std::size_t>(d.field)] = w;
    }
    const ::Ui::TFRMVORDEX& f = *ui_;
    // The year and the result panel are bold.
    for (QWidget* negrito :
         std::initializer_list<QWidget*>{f.edAno, f.GroupBox6, f.lbVrsCon, f.lbVrsDB})
        negrito->setFont(controls::boldFont(controls::kWindowFontPixels));

    // Help texts, each on the colour of its database.
    const struct {
        QPlainTextEdit* memo;
        QStringList lines;
        QColor fundo;
    } ajudas[] = {
        {f.Memo2, textoAjudaServidor(), kMoneyGreen},
        {f.Memo1, textoAjudaCaminho(), kMoneyGreen},
        {f.Memo19, textoAjudaDiretorio(), kMoneyGreen},
        {f.Memo6, textoAjudaServidor(), kSkyBlue},
        {f.Memo4, textoAjudaCaminho(), kSkyBlue},
        {f.Memo20, textoAjudaDiretorio(), kSkyBlue},
        {f.Memo9, textoAjudaServidor(), kLightSalmon},
        {f.Memo7, textoAjudaCaminho(), kLightSalmon},
        {f.Memo13, textoAjudaDiretorio(), kLightSalmon},
        {f.Memo8, textoAjudaDLL(), kLightYellow},
        {f.Memo3, textoAjudaExecutaveis(), kLightYellow},
    };
    for (const auto& a : ajudas)
        memoAjuda(a.memo, a.lines, a.fundo);

    // The options wear the pictures of ImageList2: checked, unchecked, pressed.
    ImageList2 = new controls::ImageList(23, 19, this);
    ImageList2->setObjectName(QStringLiteral("ImageList2"));
    for (const char* figura : {":/controls/glyphs/checked.png", ":/controls/glyphs/unchecked.png",
                               ":/controls/glyphs/translate.png"})
        ImageList2->add(QImage(QString::fromLatin1(figura)));
    for (controls::TEvCheckBox* opcao :
         {ui_->EvTerminalService, ui_->EvSemCompartilhamento, ui_->EvCidades})
        opcao->setGlyphs(ImageList2);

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

    linhaVersao(ui_->lbVrsCon);
    linhaVersao(ui_->lbVrsDB);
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
void TFRMVORDEX::ligaEventos() {
    const auto seguro = [this](void (TFRMVORDEX::*slot)()) {
        return [this, slot] { ui::guarded([this, slot] { (this->*slot)(); }); };
    };
    connect(ui_->RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        ui::guarded([this, index] {
            QWidget* aba = ui_->RzPageControl1->widget(index);
            if (aba == ui_->TabSheet3)
                TabSheet3Show();
            else if (aba == ui_->TabSheet4)
                TabSheet4Show();
            else if (aba == ui_->TabSheet2)
                TabSheet2Show();
        });
    });

    // User edits make a field's value known; the signals below fire only for
    // the user's own actions, never for changes made by code. No field takes a
    // line break, typed or pasted (a masked edit takes what its mask allows).
    // These come first: a field's own handler below finds it known.
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = controle(d.field);
        const auto marca = [this, field = d.field] { conhece(field); };
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            connect(edit, &QLineEdit::textEdited, this, marca);
            if (edit->inputMask().isEmpty())
                edit->setValidator(new UmaLinha(edit));
        } else if (auto* lista = qobject_cast<QComboBox*>(w)) {
            connect(lista, &QComboBox::activated, this, marca);
        } else {
            connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this, marca);
        }
    }
    connect(ui_->cbTipo, &QComboBox::activated, this, seguro(&TFRMVORDEX::cbTipoChange));
    connect(ui_->EvTerminalService, &QCheckBox::clicked, this,
            seguro(&TFRMVORDEX::EvTerminalServiceClick));
    connect(ui_->EvCidades, &QCheckBox::clicked, this, seguro(&TFRMVORDEX::EvCidadesClick));
    connect(ui_->EvSemCompartilhamento, &QCheckBox::clicked, this,
            seguro(&TFRMVORDEX::EvSemCompartilhamentoClick));

    connect(ui_->Memo5, &QPlainTextEdit::textChanged, this, seguro(&TFRMVORDEX::Memo5Change));

    connect(ui_->Button1, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button1Click));
    connect(ui_->Button4, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button4Click));
    connect(ui_->Button3, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button3Click));
    connect(ui_->Button2, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button2Click));
    connect(ui_->btnEXE, &QPushButton::clicked, this, seguro(&TFRMVORDEX::btnEXEClick));

    connect(ui_->BitBtn1, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn1Click));
    connect(ui_->BitBtn2, &QPushButton::clicked, this, &TFRMVORDEX::testaPeloBotao);
    connect(ui_->BitBtn3, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn3Click));
    connect(ui_->BitBtn4, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn4Click));
    connect(ui_->sbLimpaUsrWin, &QToolButton::clicked, this,
            seguro(&TFRMVORDEX::sbLimpaUsrWinClick));
}

station::StationFields TFRMVORDEX::campos() const {
    station::StationFields f;
    for (const station::FieldDef& d : station::kFieldTable) {
        QWidget* w = controle(d.field);
        if (d.ticked)
            f.*d.ticked = static_cast<QAbstractButton*>(w)->isChecked();
        else if (auto* lista = qobject_cast<QComboBox*>(w))
            f.*d.text = s(lista->currentText());
        else
            f.*d.text = s(static_cast<QLineEdit*>(w)->text());
    }
    return f;
}

void TFRMVORDEX::mostraCampos(const station::StationFields& f) {
    for (const station::FieldDef& d : station::kFieldTable)
        mostraCampo(d.field, f);
}

void TFRMVORDEX::mostraCampo(Field field, const station::StationFields& f) {
    const station::FieldDef& d = station::fieldDef(field);
    QWidget* w = controle(field);
    // setChecked never emits clicked: ticking by code runs no click handler.
    if (d.ticked)
        static_cast<QAbstractButton*>(w)->setChecked(f.*d.ticked);
    else if (auto* lista = qobject_cast<QComboBox*>(w))
        selecionaItem(lista, f.*d.text);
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
    std::string senha;
    try {
        senha = toolConfig().appPassword;
    } catch (...) {
        // An unreadable configuration leaves the password empty: the test
        // then stops with a clear message.
    }
    Conexao->setParams(conntest::conexaoParams(senha));
}

void TFRMVORDEX::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        ui::guarded([this] { FormShow(); });
}

void TFRMVORDEX::FormShow() {
    setWindowTitle(QStringLiteral("Configurações de Conexão do Sistema - Versão ") +
                   getVersaoArquivo());

    station::StationFields f = campos();
    station::FieldSet carregados;
    try {
        station::loadFields(f, carregados);
    } catch (...) {
        // Show what was loaded; the rest keeps its design-time text and stays
        // out of the saving at exit.
        mostraCampos(f);
        conhecidos_ |= carregados;
        ajustaSemCompartilhamento();
        throw;
    }
    mostraCampos(f);
    conhecidos_ |= carregados;
    ajustaSemCompartilhamento();
    carregado_ = true;

    if (argumentos_.size() > 1 && argumentos_.at(1) == QLatin1String("1"))
        ui_->BitBtn2->click();
}

void TFRMVORDEX::closeEvent(QCloseEvent* event) {
    // A running connection test ends first: the close is carried out then.
    if (testando_) {
        fechaPendente_ = true;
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
    if (destruido_)
        return;
    destruido_ = true;
    station::StationFields f = campos();
    station::FieldSet salvar = conhecidos_;
    // A year left incomplete (the window closed while it was being typed)
    // is no year: the stored one stays.
    if (!ui_->edAno->hasAcceptableInput())
        salvar.remove(Field::Ano);
    station::saveOnExit(f, salvar);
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
    station::StationFields f = campos();
    station::preencheCompartilhamentos(f, conhecidos_);
    mostraCampos(f);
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
    const bool comRede = !ui_->EvSemCompartilhamento->isChecked();
    ui_->gbCamExe->setVisible(comRede);
    mostraAbaRede(ui_->pcDB_ZOLT, ui_->tsRede, comRede);
    mostraAbaRede(ui_->pcDB_TABDEF, ui_->tsRedeTABDEF, comRede);
    mostraAbaRede(ui_->pcDB_FOTOS, ui_->tsRedeFOTOS, comRede);
}

void TFRMVORDEX::Memo5Change() {
    const QColor fundo = ui_->Memo5->palette().color(QPalette::Base);
    for (QLabel* l : {ui_->lbVrsCon, ui_->lbVrsDB}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Window, fundo);
        l->setPalette(p);
    }
    repaint();
}

void TFRMVORDEX::escolhePasta(QLineEdit* campo, Field field) {
    if (auto pasta = pickers().pickFolder(this)) {
        campo->setText(*pasta);
        conhece(field);
    }
}

void TFRMVORDEX::Button1Click() {
    escolhePasta(ui_->edDiretorio, Field::Diretorio);
}
void TFRMVORDEX::Button4Click() {
    escolhePasta(ui_->edDiretorioTABDEF, Field::DiretorioTABDEF);
}
void TFRMVORDEX::Button3Click() {
    escolhePasta(ui_->edDiretorioFOTOS, Field::DiretorioFOTOS);
}
void TFRMVORDEX::btnEXEClick() {
    escolhePasta(ui_->edEXE, Field::EXE);
}

void TFRMVORDEX::Button2Click() {
#ifdef _WIN32
    const QString filtro = QStringLiteral("dll conexão (*.dll)");
#else
    // The client library here is a shared object (libfbclient.so.2).
    const QString filtro = QStringLiteral("dll conexão (*.dll *.so *.so.*)");
#endif
    if (auto arquivo = pickers().pickFile(this, filtro)) {
        ui_->edCaminhoDLL->setText(*arquivo);
        conhece(Field::DLL);
    }
}

void TFRMVORDEX::BitBtn1Click() {
    // During a connection test OK waits: it is carried out when the test ends.
    if (testando_) {
        okPendente_ = true;
        return;
    }
    // Leaving an incomplete year for the button fails as leaving it for any
    // other control does, and nothing is saved.
    if (!ui_->edAno->hasAcceptableInput()) {
        ui_->edAno->setFocus(Qt::OtherFocusReason);
        ui_->edAno->validateEdit();
    }
    station::StationFields f = campos();
    try {
        station::saveOnOk(f, conhecidos_);
    } catch (...) {
        // The window stays open with the fields as far as the click got.
        mostraCampos(f);
        throw;
    }
    mostraCampos(f);
    close();
}

static conntest::Tab abaEmVista(const ::Ui::TFRMVORDEX& form) {
    QWidget* aba = form.RzPageControl1->currentWidget();
    if (aba == form.TabSheet4)
        return conntest::Tab::TabSheet4;
    if (aba == form.TabSheet2)
        return conntest::Tab::TabSheet2;
    if (aba == form.TabSheet1)
        return conntest::Tab::TabSheet1;
    return conntest::Tab::TabSheet3;
}

// Connection test of the base whose tab is in view. One at a time: the button
// stays disabled until the run ends and the input that waited meanwhile is
// handled.
void TFRMVORDEX::BitBtn2Click() {
    if (testando_)
        return;
    testando_ = true;
    ui_->BitBtn2->setEnabled(false);
    struct Fim {
        TFRMVORDEX& w;
        ~Fim() {
            QCoreApplication::processEvents();
            w.ui_->BitBtn2->setEnabled(true);
            w.testando_ = false;
        }
    } fim{*this};

    station::StationFields f = campos();
    JanelaTeste janela(*this, *ui_, f);
    conntest::ConnectionTestRun teste(f, *Conexao, janela, estado_);
    teste.run(abaEmVista(*ui_));
}

// The Test button: the run at its own boundary, then what the user asked for
// while it ran (OK, or closing the window).
void TFRMVORDEX::testaPeloBotao() {
    if (testando_)
        return;
    ui::guarded([this] { BitBtn2Click(); });
    const bool ok = std::exchange(okPendente_, false);
    const bool fecha = std::exchange(fechaPendente_, false);
    if (ok)
        ui::guarded([this] { BitBtn1Click(); });
    else if (fecha)
        close();
}

QString TFRMVORDEX::VERSAO_FIREBIRD() {
    return q(vordex::VERSAO_FIREBIRD(Conexao->params(), s(ui_->edCaminhoDLL->text())));
}

QString TFRMVORDEX::CNX_VERSAO_FIREBIRD() {
    return q(vordex::CNX_VERSAO_FIREBIRD(Conexao->params(), s(ui_->edCaminhoDLL->text()),
                                         estado_.FsiglaCnxFireBird, estado_.FvrsFBClientRequired));
}
// Ping of the server named on the tab in view (the data base's from the
// client-library tab); an empty field is reported instead.
void TFRMVORDEX::BitBtn3Click() {
    auto pinga = [this](QLineEdit* campo, bool mostraBancoDeDados) {
        if (campo->text().isEmpty()) {
            if (mostraBancoDeDados)
                ui_->RzPageControl1->setCurrentWidget(ui_->TabSheet3);
            showMessage(kAttentionTitle, "Ip ou Host do Servidor precisa ser informado!",
                        MsgIcon::Warning);
            return;
        }
        net::TFRMPING janela(this);
        janela.setAddress(campo->text());
        janela.exec();
    };
    QWidget* aba = ui_->RzPageControl1->currentWidget();
    if (aba == ui_->TabSheet3 || aba == ui_->TabSheet1)
        pinga(ui_->edServidor, true);
    if (ui_->RzPageControl1->currentWidget() == ui_->TabSheet4)
        pinga(ui_->edServidorTABDEF, false);
    if (ui_->RzPageControl1->currentWidget() == ui_->TabSheet2)
        pinga(ui_->edServidorFOTOS, false);
}

// Probe of the port of the server named on the tab in view; from the
// client-library tab the data base's page comes into view first, so one click
// runs one probe.
void TFRMVORDEX::BitBtn4Click() {
    auto testa = [this](QLineEdit* campo) {
        const net::HostPorta hp = net::hostPortaDoServidor(s(campo->text()));
        testaPorta(q(hp.host), q(hp.porta));
    };
    QWidget* aba = ui_->RzPageControl1->currentWidget();
    if (aba == ui_->TabSheet3 || aba == ui_->TabSheet1) {
        ui_->RzPageControl1->setCurrentWidget(ui_->TabSheet3);
        testa(ui_->edServidor);
    }
    if (ui_->RzPageControl1->currentWidget() == ui_->TabSheet4)
        testa(ui_->edServidorTABDEF);
    if (ui_->RzPageControl1->currentWidget() == ui_->TabSheet2)
        testa(ui_->edServidorFOTOS);
}

void TFRMVORDEX::testaPorta(const QString& host, const QString& porta) {
    auto janela = std::make_unique<net::TfrmTestaPorta>(this);
    net::frmTestaPorta = janela.get();
    janela->host = host;
    janela->porta = porta;
    janela->exec();
    net::frmTestaPorta = nullptr;
}
// Deletes the system's per-user folder of every user profile, after the
// checks and the user's confirmation.
void TFRMVORDEX::sbLimpaUsrWinClick() {
    const auto pastas =
        cleanup::derivaPastasPerfis(platform::userNameValue(), platform::appDataValue());
    if (!pastas.ok) {
        showMessage(kAttentionTitle, pastas.mensagem);
        return;
    }
    if (messageBoxes().show({kAttentionTitle, cleanup::textoConfirmacao(), MsgIcon::Question,
                             MsgButtons::YesNo, MsgResult::No}) != MsgResult::Yes)
        return;
    auto janela = std::make_unique<cleanup::ui::TfrmLimpaUsrWin>(this);
    cleanup::ui::frmLimpaUsrWin = janela.get();
    janela->pastaUsrWin = q(pastas.pastaUsrWin);
    janela->compPastaUsrWin = q(pastas.compPastaUsrWin);
    janela->exec();
}

} // namespace vordex::app
