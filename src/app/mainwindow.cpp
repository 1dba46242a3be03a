#include "app/mainwindow.h"

#include "app/helptexts.h"
#include "app/pickers.h"
#include "app/testview.h"
#include "cleanup/opener.h"
#include "cleanup/ui/limpausrwin.h"
#include "conntest/run.h"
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

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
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

const QColor kMoneyGreen(192, 220, 192);
const QColor kSkyBlue(166, 202, 240);
const QColor kLightSalmon(255, 160, 122);
const QColor kLightYellow(255, 255, 225);
const QColor kMaroon(128, 0, 0);

QString q(const std::string& s) {
    return QString::fromStdString(s);
}
std::string s(const QString& q) {
    return q.toStdString();
}

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QGroupBox* grupo(const char* name, const QString& title, QWidget* parent) {
    return named(new QGroupBox(title, parent), name);
}

QLineEdit* campo(const char* name, QWidget* parent) {
    return named(new QLineEdit(parent), name);
}

QPushButton* reticencias(const char* name, QWidget* parent) {
    auto* b = named(new QPushButton(QStringLiteral("..."), parent), name);
    b->setFixedWidth(25);
    return b;
}

// Flat, read-only, skipped by Tab, maroon text on the colour of its database.
QPlainTextEdit* memoAjuda(const char* name, const QStringList& lines, const QColor& fundo,
                          QWidget* parent) {
    auto* m = named(new QPlainTextEdit(parent), name);
    m->setPlainText(lines.join(QLatin1Char('\n')));
    m->setReadOnly(true);
    m->setFrameShape(QFrame::NoFrame);
    m->setFocusPolicy(Qt::NoFocus);
    m->setTabChangesFocus(true);
    m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette p = m->palette();
    p.setColor(QPalette::Base, fundo);
    p.setColor(QPalette::Text, kMaroon);
    m->setPalette(p);
    return m;
}

QCheckBox* opcao(const char* name, const QString& caption, QWidget* parent) {
    auto* c = named(new QCheckBox(caption, parent), name);
    c->setCursor(Qt::PointingHandCursor);
    return c;
}

QPushButton* botao(const char* name, const QString& caption, const QString& hint,
                   QStyle::StandardPixmap glyph, QWidget* parent) {
    auto* b = named(new QPushButton(parent->style()->standardIcon(glyph), caption, parent), name);
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* linhaVersao(const char* name, QWidget* parent) {
    auto* l = named(new QLabel(parent), name);
    l->setAutoFillBackground(true);
    l->setTextFormat(Qt::PlainText); // versions as the server gives them, never markup
    QPalette p = l->palette();
    p.setColor(QPalette::Window, kMoneyGreen);
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    l->setFixedWidth(600);
    return l;
}

// One database tab: server group with its help, and the inner tab control with
// the physical-path page and the share page.
struct PaginaBase {
    QLineEdit* servidor;
    QTabWidget* abas;
    QWidget* fisico;
    QWidget* rede;
    QLineEdit* caminho;
    QLineEdit* diretorio;
    QPushButton* escolhe;
};

struct NomesBase {
    const char* grupo;
    QString tituloGrupo;
    const char* servidor;
    const char* memoServidor;
    const char* abas;
    const char* fisico;
    QString tituloFisico;
    const char* caminho;
    const char* memoCaminho;
    const char* rede;
    QString tituloRede;
    const char* diretorio;
    const char* escolhe;
    const char* memoDiretorio;
    QColor fundo;
};

PaginaBase montaPaginaBase(QWidget* aba, const NomesBase& n) {
    PaginaBase p{};
    auto* layout = new QVBoxLayout(aba);

    auto* gServidor = grupo(n.grupo, n.tituloGrupo, aba);
    auto* lServidor = new QVBoxLayout(gServidor);
    p.servidor = campo(n.servidor, gServidor);
    lServidor->addWidget(p.servidor);
    auto* memoServidor = memoAjuda(n.memoServidor, textoAjudaServidor(), n.fundo, gServidor);
    memoServidor->setFixedHeight(36);
    lServidor->addWidget(memoServidor);
    layout->addWidget(gServidor);

    p.abas = named(new QTabWidget(aba), n.abas);
    p.fisico = named(new QWidget(p.abas), n.fisico);
    auto* lFisico = new QVBoxLayout(p.fisico);
    p.caminho = campo(n.caminho, p.fisico);
    lFisico->addWidget(p.caminho);
    lFisico->addWidget(memoAjuda(n.memoCaminho, textoAjudaCaminho(), n.fundo, p.fisico));
    p.abas->addTab(p.fisico, n.tituloFisico);

    p.rede = named(new QWidget(p.abas), n.rede);
    auto* lRede = new QVBoxLayout(p.rede);
    auto* linha = new QHBoxLayout;
    p.diretorio = campo(n.diretorio, p.rede);
    p.escolhe = reticencias(n.escolhe, p.rede);
    linha->addWidget(p.diretorio);
    linha->addWidget(p.escolhe);
    lRede->addLayout(linha);
    lRede->addWidget(memoAjuda(n.memoDiretorio, textoAjudaDiretorio(), n.fundo, p.rede));
    p.abas->addTab(p.rede, n.tituloRede);
    layout->addWidget(p.abas);
    return p;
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
    : QWidget(parent),
      argumentos_(argumentos.isEmpty() ? QCoreApplication::arguments() : std::move(argumentos)) {
    setObjectName(QStringLiteral("FRMVORDEX"));
    setWindowTitle(QStringLiteral("Configurações de Conexão do Sistema"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint |
                   Qt::WindowTitleHint);
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    criaControles();
    ligaEventos();
    setFixedSize(652, 605);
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
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    // Top row: year, server OS, station type, the two station options.
    auto* topo = new QHBoxLayout;
    auto* GroupBox1 = grupo("GroupBox1", QStringLiteral(" Exercício: "), this);
    auto* lAno = new QHBoxLayout(GroupBox1);
    edAno = named(new controls::MaskEdit(GroupBox1), "edAno");
    edAno->setInputMask(QStringLiteral("9999;_"));
    edAno->setMaxLength(4);
    QFont negrito = edAno->font();
    negrito.setBold(true);
    edAno->setFont(negrito);
    edAno->setText(QStringLiteral("2010"));
    lAno->addWidget(edAno);
    GroupBox1->setFixedWidth(80);
    topo->addWidget(GroupBox1);

    auto* GroupBox5 = grupo("GroupBox5", QStringLiteral(" Sistema Operacional do Servidor "), this);
    auto* lSO = new QHBoxLayout(GroupBox5);
    edSO = named(new QComboBox(GroupBox5), "edSO");
    edSO->addItems({QStringLiteral("WINDOWS"), QStringLiteral("LINUX")});
    lSO->addWidget(edSO);
    GroupBox5->setFixedWidth(190);
    topo->addWidget(GroupBox5);

    auto* GroupBox3 = grupo("GroupBox3", QStringLiteral(" Esse computador é: "), this);
    auto* lTipo = new QHBoxLayout(GroupBox3);
    cbTipo = named(new QComboBox(GroupBox3), "cbTipo");
    cbTipo->addItems({QStringLiteral("SERVIDOR"), QStringLiteral("TERMINAL")});
    lTipo->addWidget(cbTipo);
    sbLimpaUsrWin = named(new QToolButton(GroupBox3), "sbLimpaUsrWin");
    sbLimpaUsrWin->setText(QStringLiteral("..."));
    sbLimpaUsrWin->setToolTip(QStringLiteral("Limpar pasta dos usuários Windows"));
    sbLimpaUsrWin->setCursor(Qt::PointingHandCursor);
    lTipo->addWidget(sbLimpaUsrWin);
    GroupBox3->setFixedWidth(150);
    topo->addWidget(GroupBox3);

    auto* opcoes = new QVBoxLayout;
    EvTerminalService = opcao("EvTerminalService", QStringLiteral("Terminal Service / RDP"), this);
    EvSemCompartilhamento =
        opcao("EvSemCompartilhamento", QStringLiteral("Sem Compartilhamento de Rede "), this);
    opcoes->addWidget(EvTerminalService);
    opcoes->addWidget(EvSemCompartilhamento);
    topo->addLayout(opcoes);
    layout->addLayout(topo);

    // The four tabs.
    RzPageControl1 = named(new QTabWidget(this), "RzPageControl1");
    TabSheet3 = named(new QWidget(RzPageControl1), "TabSheet3");
    TabSheet4 = named(new QWidget(RzPageControl1), "TabSheet4");
    TabSheet2 = named(new QWidget(RzPageControl1), "TabSheet2");
    TabSheet1 = named(new QWidget(RzPageControl1), "TabSheet1");
    RzPageControl1->addTab(TabSheet3, QStringLiteral("   Banco de Dados   "));
    RzPageControl1->addTab(TabSheet4, QStringLiteral("   Definições de Tabela   "));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("   Banco de Dados de Fotos   "));
    RzPageControl1->addTab(TabSheet1, QStringLiteral("   dll de Conexão"));

    PaginaBase dados = montaPaginaBase(
        TabSheet3, {"GroupBox2", QStringLiteral(" IP ou HOST do Servidor (DADOS) "), "edServidor",
                    "Memo2", "pcDB_ZOLT", "tsFisico",
                    QStringLiteral("Caminho Físico da Base de Dados no Servidor ou Local"),
                    "edCaminho", "Memo1", "tsRede",
                    QStringLiteral("Caminho do Compartilhamento da Base de Dados no Servidor"),
                    "edDiretorio", "Button1", "Memo19", kMoneyGreen});
    edServidor = dados.servidor;
    pcDB_ZOLT = dados.abas;
    tsFisico = dados.fisico;
    tsRede = dados.rede;
    edCaminho = dados.caminho;
    edDiretorio = dados.diretorio;
    Button1 = dados.escolhe;

    PaginaBase tabdef = montaPaginaBase(
        TabSheet4, {"GroupBox8", QStringLiteral(" IP ou HOST do Servidor (TABDEF) "),
                    "edServidorTABDEF", "Memo6", "pcDB_TABDEF", "tsFisicoTABDEF",
                    QStringLiteral("Caminho Físico da Base do TABDEF no Servidor ou Local"),
                    "edCaminhoTABDEF", "Memo4", "tsRedeTABDEF",
                    QStringLiteral("Caminho do Compartilhamento da Base do TABDEF no Servidor"),
                    "edDiretorioTABDEF", "Button4", "Memo20", kSkyBlue});
    edServidorTABDEF = tabdef.servidor;
    pcDB_TABDEF = tabdef.abas;
    tsFisicoTABDEF = tabdef.fisico;
    tsRedeTABDEF = tabdef.rede;
    edCaminhoTABDEF = tabdef.caminho;
    edDiretorioTABDEF = tabdef.diretorio;
    Button4 = tabdef.escolhe;

    PaginaBase fotos = montaPaginaBase(
        TabSheet2, {"GroupBox10", QStringLiteral(" IP ou HOST do Servidor (FOTOS) "),
                    "edServidorFOTOS", "Memo9", "pcDB_FOTOS", "tsFisicoFOTOS",
                    QStringLiteral("Caminho Físico da Base de FOTOS no Servidor ou Local"),
                    "edCaminhoFOTOS", "Memo7", "tsRedeFOTOS",
                    QStringLiteral("Caminho do Compartilhamento da Base de FOTOS no Servidor"),
                    "edDiretorioFOTOS", "Button3", "Memo13", kLightSalmon});
    edServidorFOTOS = fotos.servidor;
    pcDB_FOTOS = fotos.abas;
    tsFisicoFOTOS = fotos.fisico;
    tsRedeFOTOS = fotos.rede;
    edCaminhoFOTOS = fotos.caminho;
    edDiretorioFOTOS = fotos.diretorio;
    Button3 = fotos.escolhe;

    auto* lDLL = new QVBoxLayout(TabSheet1);
    auto* GroupBox7 =
        grupo("GroupBox7",
              QStringLiteral(
                  " Selecione o Arquivos dll usado para fazer a Conexão com o Banco de Dados "),
              TabSheet1);
    auto* lGrupoDLL = new QVBoxLayout(GroupBox7);
    auto* linhaDLL = new QHBoxLayout;
    edCaminhoDLL = campo("edCaminhoDLL", GroupBox7);
    Button2 = reticencias("Button2", GroupBox7);
    linhaDLL->addWidget(edCaminhoDLL);
    linhaDLL->addWidget(Button2);
    lGrupoDLL->addLayout(linhaDLL);
    lGrupoDLL->addWidget(memoAjuda("Memo8", textoAjudaDLL(), kLightYellow, GroupBox7));
    lDLL->addWidget(GroupBox7);
    layout->addWidget(RzPageControl1, 1);

    // The executables' folder.
    gbCamExe = grupo("gbCamExe",
                     QStringLiteral(" Diretório onde estão os arquivos do sistema (exe) ( se rede, "
                                    "informe o nome do compartilhamento da rede ) "),
                     this);
    auto* lExe = new QVBoxLayout(gbCamExe);
    auto* linhaExe = new QHBoxLayout;
    edEXE = campo("edEXE", gbCamExe);
    btnEXE = reticencias("btnEXE", gbCamExe);
    linhaExe->addWidget(edEXE);
    linhaExe->addWidget(btnEXE);
    lExe->addLayout(linhaExe);
    auto* Memo3 = memoAjuda("Memo3", textoAjudaExecutaveis(), kLightYellow, gbCamExe);
    Memo3->setFixedHeight(56);
    lExe->addWidget(Memo3);
    layout->addWidget(gbCamExe);

    // Button row.
    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setFrameShape(QFrame::NoFrame);
    auto* lBotoes = new QHBoxLayout(Panel1);
    lBotoes->setContentsMargins(0, 0, 0, 0);
    BitBtn2 = botao("BitBtn2", QStringLiteral("&Testar Conexão"),
                    QStringLiteral("Verifica conexão do banco de dados com o gerenciador."),
                    QStyle::SP_BrowserReload, Panel1);
    BitBtn3 = botao("BitBtn3", QStringLiteral("Ping"),
                    QStringLiteral("Verifica comunicação com o servidor."), QStyle::SP_ComputerIcon,
                    Panel1);
    BitBtn4 = botao("BitBtn4", QStringLiteral("TelNet"),
                    QStringLiteral("Verifica porta de comunicação do servidor."),
                    QStyle::SP_DriveNetIcon, Panel1);
    EvCidades =
        opcao("EvCidades", QStringLiteral("usar arquivo  de parâmetros para a pasta \"CIDADES\""),
              Panel1);
    BitBtn1 = botao("BitBtn1", QStringLiteral("OK"), QStringLiteral("Salva configurações."),
                    QStyle::SP_DialogOkButton, Panel1);
    BitBtn1->setEnabled(false);
    lBotoes->setSpacing(4);
    BitBtn2->setFixedWidth(118);
    BitBtn3->setFixedWidth(62);
    BitBtn4->setFixedWidth(70);
    BitBtn1->setFixedWidth(62);
    lBotoes->addWidget(BitBtn2);
    lBotoes->addWidget(BitBtn3);
    lBotoes->addWidget(BitBtn4);
    lBotoes->addWidget(EvCidades);
    lBotoes->addStretch();
    lBotoes->addWidget(BitBtn1);
    layout->addWidget(Panel1);

    // Result panel.
    GroupBox6 = grupo("GroupBox6", QStringLiteral(" Resultado do Teste de Conexão "), this);
    QFont titulo = GroupBox6->font();
    titulo.setBold(true);
    GroupBox6->setFont(titulo);
    auto* lResultado = new QVBoxLayout(GroupBox6);
    lResultado->setSpacing(0);
    lbVrsCon = linhaVersao("lbVrsCon", GroupBox6);
    lbVrsDB = linhaVersao("lbVrsDB", GroupBox6);
    Memo5 = named(new QPlainTextEdit(GroupBox6), "Memo5");
    Memo5->setReadOnly(true);
    Memo5->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A font of its own: the panel's bold caption does not reach the result lines.
    QFont courier(QStringLiteral("Courier New"), 8);
    courier.setBold(false);
    Memo5->setFont(courier);
    QPalette pMemo = Memo5->palette();
    pMemo.setColor(QPalette::Base, kMoneyGreen);
    Memo5->setPalette(pMemo);
    Memo5->setMinimumHeight(50);
    lResultado->addWidget(lbVrsCon);
    lResultado->addWidget(lbVrsDB);
    lResultado->addWidget(Memo5, 1);
    layout->addWidget(GroupBox6);
}

// Every handler runs at its own boundary: an exception it raises goes to the
// application-wide handler there, never through Qt's event delivery.
void TFRMVORDEX::ligaEventos() {
    const auto seguro = [this](void (TFRMVORDEX::*slot)()) {
        return [this, slot] { ui::guarded([this, slot] { (this->*slot)(); }); };
    };
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        ui::guarded([this, index] {
            QWidget* aba = RzPageControl1->widget(index);
            if (aba == TabSheet3)
                TabSheet3Show();
            else if (aba == TabSheet4)
                TabSheet4Show();
            else if (aba == TabSheet2)
                TabSheet2Show();
        });
    });

    // User edits make a field's value known; the signals below fire only for
    // the user's own actions, never for changes made by code. No field takes a
    // line break, typed or pasted.
    const std::pair<QLineEdit*, Field> editaveis[] = {
        {edAno, Field::Ano},
        {edServidor, Field::Servidor},
        {edServidorTABDEF, Field::ServidorTABDEF},
        {edServidorFOTOS, Field::ServidorFOTOS},
        {edCaminho, Field::Caminho},
        {edCaminhoTABDEF, Field::CaminhoTABDEF},
        {edCaminhoFOTOS, Field::CaminhoFOTOS},
        {edDiretorio, Field::Diretorio},
        {edDiretorioTABDEF, Field::DiretorioTABDEF},
        {edDiretorioFOTOS, Field::DiretorioFOTOS},
        {edEXE, Field::EXE},
        {edCaminhoDLL, Field::DLL},
    };
    for (auto [edit, field] : editaveis) {
        connect(edit, &QLineEdit::textEdited, this, [this, field = field] { conhece(field); });
        if (edit != edAno) // the year's mask takes digits only
            edit->setValidator(new UmaLinha(edit));
    }
    connect(edSO, &QComboBox::activated, this, [this] { conhece(Field::SO); });
    connect(cbTipo, &QComboBox::activated, this, [this] {
        conhece(Field::Tipo);
        ui::guarded([this] { cbTipoChange(); });
    });

    connect(EvTerminalService, &QCheckBox::clicked, this, [this] {
        conhece(Field::TerminalService);
        ui::guarded([this] { EvTerminalServiceClick(); });
    });
    connect(EvCidades, &QCheckBox::clicked, this, [this] {
        conhece(Field::Cidades);
        ui::guarded([this] { EvCidadesClick(); });
    });
    connect(EvSemCompartilhamento, &QCheckBox::clicked, this, [this] {
        conhece(Field::SemCompartilhamento);
        ui::guarded([this] { EvSemCompartilhamentoClick(); });
    });

    connect(Memo5, &QPlainTextEdit::textChanged, this, seguro(&TFRMVORDEX::Memo5Change));

    connect(Button1, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button1Click));
    connect(Button4, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button4Click));
    connect(Button3, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button3Click));
    connect(Button2, &QPushButton::clicked, this, seguro(&TFRMVORDEX::Button2Click));
    connect(btnEXE, &QPushButton::clicked, this, seguro(&TFRMVORDEX::btnEXEClick));

    connect(BitBtn1, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn1Click));
    connect(BitBtn2, &QPushButton::clicked, this, &TFRMVORDEX::testaPeloBotao);
    connect(BitBtn3, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn3Click));
    connect(BitBtn4, &QPushButton::clicked, this, seguro(&TFRMVORDEX::BitBtn4Click));
    connect(sbLimpaUsrWin, &QToolButton::clicked, this, seguro(&TFRMVORDEX::sbLimpaUsrWinClick));
}

station::StationFields TFRMVORDEX::campos() const {
    station::StationFields f;
    f.edAno = s(edAno->text());
    f.edSO = s(edSO->currentText());
    f.cbTipo = s(cbTipo->currentText());
    f.edServidor = s(edServidor->text());
    f.edServidorTABDEF = s(edServidorTABDEF->text());
    f.edServidorFOTOS = s(edServidorFOTOS->text());
    f.edCaminho = s(edCaminho->text());
    f.edCaminhoTABDEF = s(edCaminhoTABDEF->text());
    f.edCaminhoFOTOS = s(edCaminhoFOTOS->text());
    f.edDiretorio = s(edDiretorio->text());
    f.edDiretorioTABDEF = s(edDiretorioTABDEF->text());
    f.edDiretorioFOTOS = s(edDiretorioFOTOS->text());
    f.edEXE = s(edEXE->text());
    f.edCaminhoDLL = s(edCaminhoDLL->text());
    f.EvTerminalService = EvTerminalService->isChecked();
    f.EvSemCompartilhamento = EvSemCompartilhamento->isChecked();
    f.EvCidades = EvCidades->isChecked();
    return f;
}

void TFRMVORDEX::mostraCampos(const station::StationFields& f) {
    edAno->setText(q(f.edAno));
    selecionaItem(edSO, f.edSO);
    selecionaItem(cbTipo, f.cbTipo);
    edServidor->setText(q(f.edServidor));
    edServidorTABDEF->setText(q(f.edServidorTABDEF));
    edServidorFOTOS->setText(q(f.edServidorFOTOS));
    edCaminho->setText(q(f.edCaminho));
    edCaminhoTABDEF->setText(q(f.edCaminhoTABDEF));
    edCaminhoFOTOS->setText(q(f.edCaminhoFOTOS));
    edDiretorio->setText(q(f.edDiretorio));
    edDiretorioTABDEF->setText(q(f.edDiretorioTABDEF));
    edDiretorioFOTOS->setText(q(f.edDiretorioFOTOS));
    edEXE->setText(q(f.edEXE));
    edCaminhoDLL->setText(q(f.edCaminhoDLL));
    // setChecked never emits clicked: ticking by code runs no click handler.
    EvTerminalService->setChecked(f.EvTerminalService);
    EvSemCompartilhamento->setChecked(f.EvSemCompartilhamento);
    EvCidades->setChecked(f.EvCidades);
}

QString TFRMVORDEX::getVersaoArquivo() {
    return q(platform::fileVersion());
}

void TFRMVORDEX::AppException(std::exception_ptr error) {
    ui::plainAppException(error);
}

void TFRMVORDEX::FormCreate() {
    RzPageControl1->setCurrentWidget(TabSheet3);
    pcDB_ZOLT->setCurrentWidget(tsFisico);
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
        BitBtn2->click();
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

void TFRMVORDEX::FormClose() {
    QCoreApplication::quit();
}

void TFRMVORDEX::FormDestroy() {
    if (destruido_)
        return;
    destruido_ = true;
    station::StationFields f = campos();
    station::FieldSet salvar = conhecidos_;
    // A year left incomplete (the window closed while it was being typed)
    // is no year: the stored one stays.
    if (!edAno->hasAcceptableInput())
        salvar.remove(Field::Ano);
    station::saveOnExit(f, salvar);
}

void TFRMVORDEX::TabSheet3Show() {
    pcDB_ZOLT->setCurrentWidget(tsFisico);
}
void TFRMVORDEX::TabSheet4Show() {
    pcDB_TABDEF->setCurrentWidget(tsFisicoTABDEF);
}
void TFRMVORDEX::TabSheet2Show() {
    pcDB_FOTOS->setCurrentWidget(tsFisicoFOTOS);
}

void TFRMVORDEX::cbTipoChange() {
    station::StationFields f = campos();
    station::preencheCompartilhamentos(f, conhecidos_);
    mostraCampos(f);
}

void TFRMVORDEX::EvTerminalServiceClick() {
    BitBtn1->setEnabled(true);
}
void TFRMVORDEX::EvCidadesClick() {
    BitBtn1->setEnabled(true);
}
void TFRMVORDEX::EvSemCompartilhamentoClick() {
    ajustaSemCompartilhamento();
}

void TFRMVORDEX::ajustaSemCompartilhamento() {
    pcDB_ZOLT->setCurrentWidget(tsFisico);
    pcDB_TABDEF->setCurrentWidget(tsFisicoTABDEF);
    pcDB_FOTOS->setCurrentWidget(tsFisicoFOTOS);
    const bool comRede = !EvSemCompartilhamento->isChecked();
    gbCamExe->setVisible(comRede);
    mostraAbaRede(pcDB_ZOLT, tsRede, comRede);
    mostraAbaRede(pcDB_TABDEF, tsRedeTABDEF, comRede);
    mostraAbaRede(pcDB_FOTOS, tsRedeFOTOS, comRede);
}

void TFRMVORDEX::Memo5Change() {
    const QColor fundo = Memo5->palette().color(QPalette::Base);
    for (QLabel* l : {lbVrsCon, lbVrsDB}) {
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
    escolhePasta(edDiretorio, Field::Diretorio);
}
void TFRMVORDEX::Button4Click() {
    escolhePasta(edDiretorioTABDEF, Field::DiretorioTABDEF);
}
void TFRMVORDEX::Button3Click() {
    escolhePasta(edDiretorioFOTOS, Field::DiretorioFOTOS);
}
void TFRMVORDEX::btnEXEClick() {
    escolhePasta(edEXE, Field::EXE);
}

void TFRMVORDEX::Button2Click() {
#ifdef _WIN32
    const QString filtro = QStringLiteral("dll conexão (*.dll)");
#else
    // The client library here is a shared object (libfbclient.so.2).
    const QString filtro = QStringLiteral("dll conexão (*.dll *.so *.so.*)");
#endif
    if (auto arquivo = pickers().pickFile(this, filtro)) {
        edCaminhoDLL->setText(*arquivo);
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
    if (!edAno->hasAcceptableInput()) {
        edAno->setFocus(Qt::OtherFocusReason);
        edAno->validateEdit();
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

static conntest::Tab abaEmVista(const TFRMVORDEX& w) {
    QWidget* aba = w.RzPageControl1->currentWidget();
    if (aba == w.TabSheet4)
        return conntest::Tab::TabSheet4;
    if (aba == w.TabSheet2)
        return conntest::Tab::TabSheet2;
    if (aba == w.TabSheet1)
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
    BitBtn2->setEnabled(false);
    struct Fim {
        TFRMVORDEX& w;
        ~Fim() {
            QCoreApplication::processEvents();
            w.BitBtn2->setEnabled(true);
            w.testando_ = false;
        }
    } fim{*this};

    station::StationFields f = campos();
    JanelaTeste janela(*this, f);
    conntest::ConnectionTestRun teste(f, *Conexao, janela, estado_);
    teste.run(abaEmVista(*this));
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
    return q(vordex::VERSAO_FIREBIRD(Conexao->params(), s(edCaminhoDLL->text())));
}

QString TFRMVORDEX::CNX_VERSAO_FIREBIRD() {
    return q(vordex::CNX_VERSAO_FIREBIRD(Conexao->params(), s(edCaminhoDLL->text()),
                                         estado_.FsiglaCnxFireBird, estado_.FvrsFBClientRequired));
}
// Ping of the server named on the tab in view (the data base's from the
// client-library tab); an empty field is reported instead.
void TFRMVORDEX::BitBtn3Click() {
    auto pinga = [this](QLineEdit* campo, bool mostraBancoDeDados) {
        if (campo->text().isEmpty()) {
            if (mostraBancoDeDados)
                RzPageControl1->setCurrentWidget(TabSheet3);
            showMessage("Atenção", "Ip ou Host do Servidor precisa ser informado!",
                        MsgIcon::Warning);
            return;
        }
        net::TFRMPING janela(this);
        janela.edEndereco->setText(campo->text());
        janela.exec();
    };
    QWidget* aba = RzPageControl1->currentWidget();
    if (aba == TabSheet3 || aba == TabSheet1)
        pinga(edServidor, true);
    if (RzPageControl1->currentWidget() == TabSheet4)
        pinga(edServidorTABDEF, false);
    if (RzPageControl1->currentWidget() == TabSheet2)
        pinga(edServidorFOTOS, false);
}

// Probe of the port of the server named on the tab in view; from the
// client-library tab the data base's page comes into view first, so one click
// runs one probe.
void TFRMVORDEX::BitBtn4Click() {
    auto testa = [this](QLineEdit* campo) {
        const net::HostPorta hp = net::hostPortaDoServidor(s(campo->text()));
        testaPorta(q(hp.host), q(hp.porta));
    };
    QWidget* aba = RzPageControl1->currentWidget();
    if (aba == TabSheet3 || aba == TabSheet1) {
        RzPageControl1->setCurrentWidget(TabSheet3);
        testa(edServidor);
    }
    if (RzPageControl1->currentWidget() == TabSheet4)
        testa(edServidorTABDEF);
    if (RzPageControl1->currentWidget() == TabSheet2)
        testa(edServidorFOTOS);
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
    try {
        const auto pastas =
            cleanup::derivaPastasPerfis(platform::userNameValue(), platform::appDataValue());
        if (!pastas.ok) {
            showMessage(cleanup::kTituloAtencao, pastas.mensagem);
            return;
        }
        if (messageBoxes().show({cleanup::kTituloAtencao, cleanup::textoConfirmacao(),
                                 MsgIcon::Question, MsgButtons::YesNo, MsgResult::No}) !=
            MsgResult::Yes)
            return;
        auto janela = std::make_unique<cleanup::ui::TfrmLimpaUsrWin>(this);
        cleanup::ui::frmLimpaUsrWin = janela.get();
        janela->pastaUsrWin = q(pastas.pastaUsrWin);
        janela->compPastaUsrWin = q(pastas.compPastaUsrWin);
        janela->exec();
    } catch (...) {
        ui::handleException(std::current_exception());
    }
}

} // namespace vordex::app
