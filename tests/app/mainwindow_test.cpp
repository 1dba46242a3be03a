// The main window offscreen: its controls, its small handlers, and loading and
// saving through it with real files in a temporary program folder.
#include "app/diagnosticwindow.h"
#include "app/mainwindow.h"
#include "app/pickers.h"
#include "controls/evcheckbox.h"
#include "controls/evhintballoon.h"
#include "controls/maskedit.h"
#include "diagnosis/settings.h"
#include "errors/exceptions.h"
#include "errors/ui/apphandler.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/save.h"
#include "support/boldink.h"
#include "support/controls.h"
#include "support/folders.h"
#include "support/qtapp.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace vordex::app {
namespace {

using test::readBytes;
using test::writeBytes;

// Answers the pickers as a user would: a queued answer, or cancel.
class FakePickers : public Pickers {
public:
    // Each pick answers with whatever `answer` holds and then empties it, so a pick with nothing
    // queued behaves like the user pressing cancel; the parent widget is ignored.
    std::optional<QString> pickFolder(QWidget*) override { return next(); }
    // Keeps the filter the window passed, so a test can check it after the click; only file picks
    // set it, and a later file pick overwrites it.
    std::optional<QString> pickFile(QWidget*, const QString& filter) override {
        lastFilter = filter;
        return next();
    }
    // Queued by a test just before clicking a picker button; left empty (nullopt), the next pick
    // is a cancel.
    std::optional<QString> answer;
    QString lastFilter;

private:
    // std::exchange hands back the queued answer and leaves nullopt in its place, so one queued
    // answer serves exactly one pick, and a second click without a new answer cancels.
    std::optional<QString> next() { return std::exchange(answer, std::nullopt); }
};

// Members are built in declaration order and destroyed in reverse: `prog_` and `appData_` bind
// into `folders_`, so it must come first, and `window_`, declared last, goes first, before the
// folders it writes into are removed.
class MainWindowTest : public ::testing::Test {
protected:
    // The application object must exist before any widget is built. The exception hook starts
    // empty in every test; a test that installs one empties it again itself. The fake pickers go
    // in before any window is created, so every picker button the window has reaches the fake.
    void SetUp() override {
        test::application();
        setAtivaAppExceptionHook({});
        pickers_ = std::make_shared<FakePickers>();
        setPickers(pickers_);
    }
    // The window is destroyed first, while the fake pickers are still installed, and only then is
    // the picker slot cleared.
    void TearDown() override {
        window_.reset();
        setPickers(nullptr);
    }

    // Assigning the unique_ptr destroys any earlier window only after the new one is built, so a
    // test can call this or `show` again to start over; references to the old window must not be
    // used afterwards. The arguments are the command line: a second argument "1" makes showing
    // click the Test button (see the loading test).
    TFRMVORDEX& create(QStringList args = {QStringLiteral("vordex")}) {
        window_ = std::make_unique<TFRMVORDEX>(args);
        return *window_;
    }
    // Same as `create`, then shows the window; many behaviours under test (loading the settings
    // file, the version in the title) are checked only after showing.
    TFRMVORDEX& show(QStringList args = {QStringLiteral("vordex")}) {
        create(std::move(args)).show();
        return *window_;
    }
    // Closing by the title bar, then the end of the run.
    void closeAndDestroy() {
        // `close` runs the window's close handling as the title bar would, which the tests below
        // show saves the fields; `reset` then destroys the window, so the settings files can be
        // read afterwards.
        window_->close();
        window_.reset();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros need a void function; a missing
    // control is recorded as a failure with its name and nullptr is returned to the caller.
    template <class T> T* find(const char* name) {
        T* w = window_->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    // The program folder's ZOLT.INI, the file the window loads from and saves into in most tests.
    std::string progIni() const { return prog_.file("ZOLT.INI"); }
    // "<missing>" as the default tells an absent key apart from a key written with an empty value,
    // e.g. a save that stopped before writing ZOLT_CIDADES/Usa.
    std::string read(const std::string& section, const std::string& key) const {
        return IniFile(progIni()).readString(section, key, "<missing>");
    }

    // Temporary program and APPDATA folders for the test; `prog_` and `appData_` below are
    // references into it, not copies.
    test::OwnFolders folders_;
    const test::TempDir& prog_ = folders_.prog;
    const test::TempDir& appData_ = folders_.appData;
    // Records every message box the code under test raises instead of showing it; tests count
    // `shown()` and check its text, title and icon.
    test::MessageBoxCapture boxes_;
    // Shared with the picker slot, so the test keeps a handle to queue answers while the window
    // calls the same object.
    std::shared_ptr<FakePickers> pickers_;
    std::unique_ptr<TFRMVORDEX> window_;
};

// Only constructs the window, without showing it, so everything checked here is the state right
// after construction, before any settings are loaded.
TEST_F(MainWindowTest, HasEveryControlWithItsCaption) {
    create();
    // Pairs an object name with the exact expected text; leading and trailing spaces in titles are
    // part of it.
    struct Caption {
        const char* name;
        const char* text;
    };
    // Group box titles are compared byte for byte as UTF-8, spaces included.
    for (auto c : std::initializer_list<Caption>{
             {"GroupBox1", " Exercício: "},
             {"GroupBox5", " Sistema Operacional do Servidor "},
             {"GroupBox3", " Esse computador é: "},
             {"GroupBox2", " IP ou HOST do Servidor (DADOS) "},
             {"GroupBox8", " IP ou HOST do Servidor (TABDEF) "},
             {"GroupBox10", " IP ou HOST do Servidor (FOTOS) "},
             {"GroupBox7",
              " Selecione o Arquivos dll usado para fazer a Conexão com o Banco de Dados "},
             {"gbCamExe", " Diretório onde estão os arquivos do sistema (exe) ( se rede, informe "
                          "o nome do compartilhamento da rede ) "},
             {"GroupBox6", " Resultado do Teste de Conexão "},
         })
        EXPECT_EQ(find<QGroupBox>(c.name)->title().toStdString(), c.text);
    // The raw button text is compared, so the '&' mnemonic marker in "&Testar Conexão" must be
    // there; the three-dot buttons are the picker buttons.
    for (auto c : std::initializer_list<Caption>{
             {"EvTerminalService", "Terminal Service / RDP"},
             {"EvSemCompartilhamento", "Sem Compartilhamento de Rede "},
             {"EvCidades", "usar arquivo  de parâmetros para a pasta \"CIDADES\""},
             {"BitBtn2", "&Testar Conexão"},
             {"BitBtn3", "Ping"},
             {"BitBtn4", "TelNet"},
             {"BitBtn1", "OK"},
             {"btnDiagnosticar", "Diagnosticar"},
             {"Button1", "..."},
             {"Button2", "..."},
             {"Button3", "..."},
             {"Button4", "..."},
             {"btnEXE", "..."},
             {"sbLimpaUsrWin", "..."},
         })
        EXPECT_EQ(find<QAbstractButton>(c.name)->text().toStdString(), c.text);
    // Looked up as plain QWidget, since only the tooltip matters here, for push buttons and the
    // tool-like "sbLimpaUsrWin" alike.
    for (auto c : std::initializer_list<Caption>{
             {"BitBtn2", "Verifica conexão do banco de dados com o gerenciador."},
             {"BitBtn3", "Verifica comunicação com o servidor."},
             {"BitBtn4", "Verifica porta de comunicação do servidor."},
             {"BitBtn1", "Salva configurações."},
             {"sbLimpaUsrWin", "Limpar pasta dos usuários Windows"},
         })
        EXPECT_EQ(find<QWidget>(c.name)->toolTip().toStdString(), c.text);

    // The outer tab widget: page order is checked too, page i having the object name and tab text
    // of row i.
    auto* outer = find<QTabWidget>("RzPageControl1");
    const char* outerTabs[][2] = {{"TabSheet3", "   Banco de Dados   "},
                                  {"TabSheet4", "   Definições de Tabela   "},
                                  {"TabSheet2", "   Banco de Dados de Fotos   "},
                                  {"TabSheet1", "   dll de Conexão"}};
    // ASSERT so the loop below never asks for a page index the widget does not have.
    ASSERT_EQ(outer->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(outer->widget(i)->objectName().toStdString(), outerTabs[i][0]);
        EXPECT_EQ(outer->tabText(i).toStdString(), outerTabs[i][1]);
    }
    // Each row: the inner tab widget, then its first page's name and tab text, then its second
    // page's name and tab text.
    const char* inner[][5] = {
        {"pcDB_ZOLT", "tsFisico", "Caminho Físico da Base de Dados no Servidor ou Local", "tsRede",
         "Caminho do Compartilhamento da Base de Dados no Servidor"},
        {"pcDB_TABDEF", "tsFisicoTABDEF", "Caminho Físico da Base do TABDEF no Servidor ou Local",
         "tsRedeTABDEF", "Caminho do Compartilhamento da Base do TABDEF no Servidor"},
        {"pcDB_FOTOS", "tsFisicoFOTOS", "Caminho Físico da Base de FOTOS no Servidor ou Local",
         "tsRedeFOTOS", "Caminho do Compartilhamento da Base de FOTOS no Servidor"},
    };
    // Each of the three bases has the same two-page layout: a physical path page first, a network
    // share page second.
    for (auto& t : inner) {
        auto* pc = find<QTabWidget>(t[0]);
        ASSERT_EQ(pc->count(), 2);
        EXPECT_EQ(pc->widget(0)->objectName().toStdString(), t[1]);
        EXPECT_EQ(pc->tabText(0).toStdString(), t[2]);
        EXPECT_EQ(pc->widget(1)->objectName().toStdString(), t[3]);
        EXPECT_EQ(pc->tabText(1).toStdString(), t[4]);
    }

    // Each field sits on its page.
    const char* onPage[][2] = {
        {"edServidor", "TabSheet3"},
        {"edCaminho", "tsFisico"},
        {"edDiretorio", "tsRede"},
        {"edServidorTABDEF", "TabSheet4"},
        {"edCaminhoTABDEF", "tsFisicoTABDEF"},
        {"edDiretorioTABDEF", "tsRedeTABDEF"},
        {"edServidorFOTOS", "TabSheet2"},
        {"edCaminhoFOTOS", "tsFisicoFOTOS"},
        {"edDiretorioFOTOS", "tsRedeFOTOS"},
        {"edCaminhoDLL", "TabSheet1"},
        {"edEXE", "gbCamExe"},
        {"Button1", "tsRede"},
        {"Button4", "tsRedeTABDEF"},
        {"Button3", "tsRedeFOTOS"},
        {"Button2", "TabSheet1"},
        {"btnEXE", "gbCamExe"},
    };
    // `isAncestorOf` accepts any depth, so a field inside a group box on a page still counts as on
    // that page.
    for (auto& p : onPage)
        EXPECT_TRUE(find<QWidget>(p[1])->isAncestorOf(find<QWidget>(p[0]))) << p[0];

    // Item order matters: the combos are checked by index, with index 0 current at construction.
    auto* so = find<QComboBox>("edSO");
    ASSERT_EQ(so->count(), 2);
    EXPECT_EQ(so->itemText(0), "WINDOWS");
    EXPECT_EQ(so->itemText(1), "LINUX");
    EXPECT_EQ(so->currentIndex(), 0);
    // Index 0 (SERVIDOR) is current only at construction; after `show` with no ZOLT.INI, later
    // tests find TERMINAL, so loading changes it.
    auto* stationType = find<QComboBox>("cbTipo");
    ASSERT_EQ(stationType->count(), 2);
    EXPECT_EQ(stationType->itemText(0), "SERVIDOR");
    EXPECT_EQ(stationType->itemText(1), "TERMINAL");
    EXPECT_EQ(stationType->currentIndex(), 0);

    // The design-time year "2010" stays until a load succeeds; the failed-load test relies on it.
    auto* year = find<QLineEdit>("edAno");
    EXPECT_EQ(year->text(), "2010");
    EXPECT_EQ(year->maxLength(), 4);
    EXPECT_TRUE(year->font().bold());

    // OK starts disabled; only user clicks on two of the options enable it (see the test of those
    // clicks).
    EXPECT_FALSE(find<QPushButton>("BitBtn1")->isEnabled());
    EXPECT_NE(find<QLabel>("lbVrsCon"), nullptr);
    EXPECT_NE(find<QLabel>("lbVrsDB"), nullptr);
    EXPECT_TRUE(find<QPlainTextEdit>("Memo5")->isReadOnly());
    // The title at construction has no version; after `show` the file version is appended.
    EXPECT_EQ(window_->windowTitle().toStdString(), "Configurações de Conexão do Sistema");
    EXPECT_EQ(window_->size(), QSize(652, 605));
}

// Each row of the field table reaches its own control: a value set through
// the record shows in the control the row names and comes back unchanged.
TEST_F(MainWindowTest, EveryFieldOfTheTableTravelsThroughItsControl) {
    // No `show`, so no settings are loaded and nothing can overwrite the values written into the
    // controls below.
    auto& w = create();
    // Builds a record with a distinct value in each row, so a row wired to the wrong control fails
    // the round trip.
    station::StationFields f;
    // Counts rows from 1: a ticked row is checked when its count is even, so neighbouring ticked
    // rows differ; a text row at count 3 gets "2003".
    int n = 0;
    for (const station::FieldDef& d : station::kFieldTable) {
        ++n;
        // Each row names exactly one member through a pointer to member: `ticked` for a check
        // option, otherwise `text`, with `otherChoice` set only for a list.
        if (d.ticked)
            f.*d.ticked = n % 2 == 0;
        else if (d.otherChoice)
            f.*d.text = d.otherChoice; // the list's second item, not its design-time one
        else
            f.*d.text = std::to_string(2000 + n); // digits: the year's mask takes them too
    }
    // The round trip: `fields()` must read back from the controls exactly what `showFields` put
    // into them.
    w.showFields(f);
    EXPECT_EQ(w.fields(), f);
    // The second pass checks each control directly, so a row that writes and reads the same wrong
    // control is caught too.
    for (const station::FieldDef& d : station::kFieldTable) {
        // Labels every failure in this iteration with the row's widget name.
        SCOPED_TRACE(d.widget);
        if (d.ticked)
            EXPECT_EQ(test::control<QAbstractButton>(w, d.widget)->isChecked(), f.*d.ticked);
        else if (d.otherChoice)
            EXPECT_EQ(test::control<QComboBox>(w, d.widget)->currentText().toStdString(),
                      f.*d.text);
        else
            EXPECT_EQ(test::control<QLineEdit>(w, d.widget)->text().toStdString(), f.*d.text);
    }
}

// Construction alone fills the memos; splitting on '\n' compares line by line, so trailing spaces
// and empty lines must match exactly.
TEST_F(MainWindowTest, HelpMemosHoldTheirLines) {
    create();
    const QStringList server = {
        "Se não estiver utilizando o sistema em rede preencha com \"localhost/3055\".",
        "Se rede, coloque o IP (Ex: 192.168.0.1/3055) ou o nome do Servidor (Ex: Server/3055)."};
    const QStringList path = {
        "Especificar o caminho que se encontra a base de dados no servidor ou local, sem "
        "especificar o ano e de acordo com sistema ",
        "operacional do servidor. ", "Ex:   WINDOWS (local)  - \"C:\\Tavrosel\\ZOLT_8\\\"",
        "        WINDOWS (rede)  - \"C:\\Tavrosel\\ZOLT_8\\\" (diretório local no servidor.)",
        "        LINUX (rede)          - \"/home/samba/Tavrosel/ZOLT_8/\"         (o Linux "
        "diferencia letras maiúsculas e minúsculas.) "};
    // The last line of this text is indented by 72 spaces, and that of `exe` below by 70, to sit
    // under the text above it.
    const QStringList share = {
        "Especificar o caminho da Rede que se encontra a base de dados do servidor, sem "
        "especificar o ano e de acordo com sistema ",
        "operacional do servidor. ",
        "Ex:   WINDOWS(local) - \"C:\\Tavrosel\\ZOLT_8\\\"",
        "        WINDOWS(rede) - \"F:\\Tavrosel\\ZOLT_8\\\" (onde \"F:\" é um mapeamento do "
        "compartilhamento\")",
        "        LINUX (rede)        - \"F:\\Tavrosel\\ZOLT_8\\\" (onde \"F:\" é o "
        "compartilhamento do \"/home/samba\" acima. ",
        QString(72, ' ') + "Diferencia maiúscula e minúsculas.) "};
    const QStringList dll = {
        "Selecione a biblioteca de conexão arquivo dll usado para conectar ao Servidor de Banco ",
        "de Dados.",
        "",
        "Essa dll deve se encontrar na mesma pastas onde estão os arquivos executáveis do ",
        "Programa.",
        "Ex:",
        "    \"C:\\Tavrosel\\ZOLT_8\\fbclient.DLL\""};
    const QStringList exe = {
        "Especificar o diretório local ou na rede, que se encontra os arquivos do sistema, sem "
        "especificar o ano e de acordo com sistema ",
        "operacional do servidor. ",
        "Ex: WINDOWS(local) - \"C:\\Tavrosel\\ZOLT_8\\\"",
        "      WINDOWS(rede) - \"F:\\Tavrosel\\ZOLT_8\\\" (onde \"F:\" é um mapeamento do "
        "compartilhamento\")",
        "      LINUX (rede)        - \"F:\\Tavrosel\\ZOLT_8\\\" (onde \"F:\" é o compartilhamento "
        "do \"/home/samba\" acima. Diferencia maiúscula e ",
        QString(70, ' ') + "minúsculas.) "};
    // Eleven read-only, focusless memos, the count the layout test also expects; several memos
    // share the same text.
    const std::pair<const char*, const QStringList*> memos[] = {
        {"Memo2", &server}, {"Memo6", &server}, {"Memo9", &server}, {"Memo1", &path},
        {"Memo4", &path},   {"Memo7", &path},   {"Memo19", &share}, {"Memo20", &share},
        {"Memo13", &share}, {"Memo8", &dll},    {"Memo3", &exe},
    };
    // `lines` is a pointer to one of the lists above; only the pointer is copied.
    for (auto [name, lines] : memos) {
        auto* m = find<QPlainTextEdit>(name);
        // Stops this test before dereferencing a control `find` could not locate.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->toPlainText().split('\n'), *lines) << name;
        EXPECT_TRUE(m->isReadOnly()) << name;
        EXPECT_EQ(m->focusPolicy(), Qt::NoFocus) << name;
    }
}

// Shown, so the settings load has run; with no ZOLT.INI it still succeeds, as `loaded()` reports.
TEST_F(MainWindowTest, OpensOnTheDataTabWithOkDisabled) {
    auto& w = show();
    EXPECT_EQ(test::control<QTabWidget>(w, "RzPageControl1")->currentWidget(),
              test::control<QWidget>(w, "TabSheet3"));
    EXPECT_EQ(test::control<QTabWidget>(w, "pcDB_ZOLT")->currentWidget(),
              test::control<QWidget>(w, "tsFisico"));
    EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    EXPECT_EQ(w.windowTitle().toStdString(),
              "Configurações de Conexão do Sistema - Versão " + platform::fileVersion());
    EXPECT_TRUE(w.loaded());
}

// For each outer page, the inner tab widget is left on its share page, the outer one is moved away
// and back, and the inner one must be on its physical path page again.
TEST_F(MainWindowTest, ShowingATabShowsItsPhysicalPathPage) {
    auto& w = show();
    const std::tuple<QWidget*, QTabWidget*, QWidget*, QWidget*> tabs[] = {
        {test::control<QWidget>(w, "TabSheet4"), test::control<QTabWidget>(w, "pcDB_TABDEF"),
         test::control<QWidget>(w, "tsFisicoTABDEF"), test::control<QWidget>(w, "tsRedeTABDEF")},
        {test::control<QWidget>(w, "TabSheet2"), test::control<QTabWidget>(w, "pcDB_FOTOS"),
         test::control<QWidget>(w, "tsFisicoFOTOS"), test::control<QWidget>(w, "tsRedeFOTOS")},
        {test::control<QWidget>(w, "TabSheet3"), test::control<QTabWidget>(w, "pcDB_ZOLT"),
         test::control<QWidget>(w, "tsFisico"), test::control<QWidget>(w, "tsRede")},
    };
    // Moving to "TabSheet1" first makes each `setCurrentWidget(sheet)` a real page change; setting
    // the page already current emits no change. The "TabSheet3" row comes last because that page
    // is current at the start.
    for (auto [sheet, inner, physical, share] : tabs) {
        inner->setCurrentWidget(share);
        test::control<QTabWidget>(w, "RzPageControl1")
            ->setCurrentWidget(test::control<QWidget>(w, "TabSheet1"));
        test::control<QTabWidget>(w, "RzPageControl1")->setCurrentWidget(sheet);
        EXPECT_EQ(inner->currentWidget(), physical) << sheet->objectName().toStdString();
    }
}

// `setChecked` from code and a click on the share option must not enable OK; a user click on
// either of the other two must.
TEST_F(MainWindowTest, OnlyClicksOnTerminalServicesOrCidadesEnableOk) {
    auto& w = show();
    test::control<controls::TEvCheckBox>(w, "EvTerminalService")->setChecked(true);
    test::control<controls::TEvCheckBox>(w, "EvCidades")->setChecked(true);
    test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->click();
    EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled())
        << "changes by code and the share option do not";

    // `show()` builds a new window each time, so OK starts disabled again for each option; `w`
    // from the first window is gone after that, hence `*window_`.
    for (const char* name : {"EvTerminalService", "EvCidades"}) {
        show();
        // `find<QCheckBox>` returns the option only because the option class derives from
        // QCheckBox; `click()` goes the way a user click does.
        find<QCheckBox>(name)->click();
        EXPECT_TRUE(test::control<QPushButton>(*window_, "BitBtn1")->isEnabled()) << name;
    }
}

// Each inner tab widget is left on its share page first, so hiding the page that is current is
// what gets tested.
TEST_F(MainWindowTest, NoNetworkShareHidesTheSharePagesAndTheExecutablesFolder) {
    auto& w = show();
    const std::pair<QTabWidget*, QWidget*> pages[] = {
        {test::control<QTabWidget>(w, "pcDB_ZOLT"), test::control<QWidget>(w, "tsRede")},
        {test::control<QTabWidget>(w, "pcDB_TABDEF"), test::control<QWidget>(w, "tsRedeTABDEF")},
        {test::control<QTabWidget>(w, "pcDB_FOTOS"), test::control<QWidget>(w, "tsRedeFOTOS")}};
    for (auto [pc, share] : pages)
        pc->setCurrentWidget(share);

    // With the option ticked, the executables group hides and each share tab is hidden, the tab
    // widget falling back to index 0.
    test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->click();
    EXPECT_TRUE(test::control<QGroupBox>(w, "gbCamExe")->isHidden());
    for (auto [pc, share] : pages) {
        EXPECT_FALSE(pc->isTabVisible(pc->indexOf(share)));
        EXPECT_EQ(pc->currentIndex(), 0);
    }
    // A second click brings all of them back; OK stays disabled, since clicks on this option never
    // enable it.
    test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->click();
    EXPECT_FALSE(test::control<QGroupBox>(w, "gbCamExe")->isHidden());
    for (auto [pc, share] : pages)
        EXPECT_TRUE(pc->isTabVisible(pc->indexOf(share)));
    EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
}

// After `show` with no settings file the station type is TERMINAL; a user change of type fills
// share paths that are empty or only spaces from their physical paths, and leaves set ones alone.
TEST_F(MainWindowTest, StationChangeFillsBlankSharePaths) {
    auto& w = show();
    test::control<QLineEdit>(w, "edDiretorio")->setText("  ");
    test::control<QLineEdit>(w, "edDiretorioFOTOS")->setText("");
    test::control<QLineEdit>(w, "edCaminhoFOTOS")->setText("D:\\Fotos\\");
    test::control<QLineEdit>(w, "edDiretorioTABDEF")->setText("T:\\");
    ASSERT_EQ(test::control<QComboBox>(w, "cbTipo")->currentText(), "TERMINAL");
    // A key press goes the way a user change does, unlike `setCurrentText`; Up moves from index 1
    // (TERMINAL) to index 0 (SERVIDOR).
    QTest::keyClick(test::control<QComboBox>(w, "cbTipo"),
                    Qt::Key_Up); // the user picks another station type
    EXPECT_EQ(test::control<QComboBox>(w, "cbTipo")->currentText(), "SERVIDOR");
    EXPECT_EQ(test::control<QLineEdit>(w, "edDiretorio")->text(),
              test::control<QLineEdit>(w, "edCaminho")->text());
    EXPECT_EQ(test::control<QLineEdit>(w, "edDiretorioFOTOS")->text(), "D:\\Fotos\\");
    EXPECT_EQ(test::control<QLineEdit>(w, "edDiretorioTABDEF")->text(), "T:\\");
}

// Each picker button is clicked twice: with nothing queued (cancel) the field must keep its text;
// with an answer queued the field takes it verbatim.
TEST_F(MainWindowTest, PickersFillTheirFieldOnlyWhenConfirmed) {
    auto& w = show();
    const std::pair<QPushButton*, QLineEdit*> pickersOf[] = {
        {test::control<QPushButton>(w, "Button1"), test::control<QLineEdit>(w, "edDiretorio")},
        {test::control<QPushButton>(w, "Button4"),
         test::control<QLineEdit>(w, "edDiretorioTABDEF")},
        {test::control<QPushButton>(w, "Button3"), test::control<QLineEdit>(w, "edDiretorioFOTOS")},
        {test::control<QPushButton>(w, "btnEXE"), test::control<QLineEdit>(w, "edEXE")},
        {test::control<QPushButton>(w, "Button2"), test::control<QLineEdit>(w, "edCaminhoDLL")}};
    for (auto [button, field] : pickersOf) {
        const QString before = field->text();
        button->click(); // cancelled
        EXPECT_EQ(field->text(), before) << button->objectName().toStdString();
        pickers_->answer = QStringLiteral("/escolhido");
        button->click();
        EXPECT_EQ(field->text(), "/escolhido") << button->objectName().toStdString();
    }
    // Checked after the loop, so it is the filter of the last file pick made; the connection
    // library button is clicked last.
    EXPECT_TRUE(pickers_->lastFilter.startsWith("dll conexão (*.dll"));
}

// The memo's Base colour is set by hand; appending text must make both result labels take that
// colour as their Window colour.
TEST_F(MainWindowTest, ResultLabelsFollowTheMemoColour) {
    auto& w = show();
    QPalette p = test::control<QPlainTextEdit>(w, "Memo5")->palette();
    p.setColor(QPalette::Base, Qt::red);
    test::control<QPlainTextEdit>(w, "Memo5")->setPalette(p);
    test::control<QPlainTextEdit>(w, "Memo5")->appendPlainText("falha");
    EXPECT_EQ(test::control<QLabel>(w, "lbVrsCon")->palette().color(QPalette::Window),
              QColor(Qt::red));
    EXPECT_EQ(test::control<QLabel>(w, "lbVrsDB")->palette().color(QPalette::Window),
              QColor(Qt::red));
}

// The user types into the year field from its start.
void typeYear(QLineEdit* edit, const char* digits) {
    // Empties the field and puts the cursor at 0 so the key presses below build the value from the
    // start, as key events and not as a `setText` from code.
    edit->setText("");
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, digits);
}

// A stored "20" that the user never edits passes focus-out without a box; the same two digits
// typed by the user raise the application's edit error once.
TEST_F(MainWindowTest, IncompleteYearRaisesTheEditErrorOnlyWhenTyped) {
    writeBytes(progIni(), "[ZOLT]\r\nAno=20\r\n");
    auto& w = show();
    QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
    ASSERT_EQ(test::control<QLineEdit>(w, "edAno")->text(), "20");
    QApplication::sendEvent(test::control<QLineEdit>(w, "edAno"), &leave);
    EXPECT_TRUE(boxes_.shown().empty()) << "a stored value left untouched is not checked";

    typeYear(test::control<QLineEdit>(w, "edAno"), "20");
    QApplication::sendEvent(test::control<QLineEdit>(w, "edAno"),
                            &leave); // the application's handler reports it
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "Invalid input value.  Use escape key to abandon changes");
    EXPECT_EQ(boxes_.shown()[0].title, "Atenção");

    // Typing continues at the cursor, after "20", so the field reads "2024", which is complete,
    // and a further focus-out adds no box.
    QTest::keyClicks(test::control<QLineEdit>(w, "edAno"), "24");
    ASSERT_EQ(test::control<QLineEdit>(w, "edAno")->text(), "2024");
    QApplication::sendEvent(test::control<QLineEdit>(w, "edAno"), &leave);
    EXPECT_EQ(boxes_.shown().size(), 1u);
    // The window losing activation does not check.
    typeYear(test::control<QLineEdit>(w, "edAno"), "2");
    // Focus lost because the window stops being active counts as no leaving of the field, so even
    // the incomplete "2" raises no box.
    QFocusEvent deactivate(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(test::control<QLineEdit>(w, "edAno"), &deactivate);
    EXPECT_EQ(boxes_.shown().size(), 1u);
}

// The stored year is complete; clicking the Cidades option enables OK, then the year is made
// incomplete from code.
TEST_F(MainWindowTest, IncompleteYearIsNeverSaved) {
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\n");
    auto& w = show();
    test::control<controls::TEvCheckBox>(w, "EvCidades")->click();
    test::control<QLineEdit>(w, "edAno")->setText("20");
    // `mouseClick` delivers real mouse events instead of calling `click()` directly, so the error
    // is raised inside event handling where the handler catches it.
    QTest::mouseClick(test::control<QPushButton>(w, "BitBtn1"),
                      Qt::LeftButton); // errors of events reach the handler
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "Invalid input value.  Use escape key to abandon changes");
    // ZOLT_CIDADES/Usa is written only by OK, so its absence shows the save stopped before any
    // write.
    EXPECT_EQ(read("ZOLT_CIDADES", "Usa"), "<missing>") << "OK stopped before any write";
    EXPECT_TRUE(w.isVisible());

    // The later title-bar close saves the server but keeps the stored year "2024" in place of the
    // incomplete "20".
    test::control<QLineEdit>(w, "edServidor")->setText("novo/3050");
    closeAndDestroy();
    EXPECT_EQ(read("ZOLT", "Ano"), "2024");
    EXPECT_EQ(read("ZOLT", "Servidor"), "novo/3050");
}

// Only constructed, never shown, so the exception is handled before any settings lookup; it still
// gets one box with title "Atenção", the exception's text and the error icon.
TEST_F(MainWindowTest, ExceptionBeforeTheFirstLookupIsAPlainBox) {
    create();
    ui::handleException(std::make_exception_ptr(Exception("falhou")));
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].title, "Atenção");
    EXPECT_EQ(boxes_.shown()[0].text, "falhou");
    EXPECT_EQ(boxes_.shown()[0].icon, MsgIcon::Error);
}

// A settings file with no TABDEF server: the test expects the TABDEF field to show the main server
// "srv/3050".
TEST_F(MainWindowTest, LoadsTheFieldsAndArgumentOneClicksTheTest) {
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\n"
                          "Servidor=srv/3050\r\nSEM_COMPARTILHAMENTO_REDE=S\r\nDLL=/x/lib.so\r\n"
                          "TERMINAL_SERVICES=N\r\n[ZOLT_CIDADES]\r\nUsa=S\r\n");
    {
        // Inside its own block so this `w` cannot be used once the second `create` below replaces
        // the window.
        auto& w = create({"vordex"});
        // The spy is connected before `show`, because any click on Test happens while showing.
        QSignalSpy clicks(test::control<QPushButton>(w, "BitBtn2"), &QPushButton::clicked);
        w.show();
        EXPECT_EQ(clicks.count(), 0);
        EXPECT_EQ(test::control<QLineEdit>(w, "edAno")->text(), "2024");
        EXPECT_EQ(test::control<QComboBox>(w, "edSO")->currentText(), "LINUX");
        EXPECT_EQ(test::control<QComboBox>(w, "cbTipo")->currentText(), "SERVIDOR");
        EXPECT_EQ(test::control<QLineEdit>(w, "edServidorTABDEF")->text(), "srv/3050");
        EXPECT_EQ(test::control<QLineEdit>(w, "edCaminhoDLL")->text(), "/x/lib.so");
        EXPECT_TRUE(test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->isChecked());
        EXPECT_TRUE(test::control<controls::TEvCheckBox>(w, "EvCidades")->isChecked());
        EXPECT_FALSE(test::control<controls::TEvCheckBox>(w, "EvTerminalService")->isChecked());
        // SEM_COMPARTILHAMENTO_REDE=S hides the executables group on load, just as a click on the
        // option does.
        EXPECT_TRUE(test::control<QGroupBox>(w, "gbCamExe")->isHidden());
        EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled())
            << "ticking by loading is no click";
    }
    // Second argument "1": showing clicks the Test button exactly once.
    auto& w = create({"vordex", "1"});
    QSignalSpy clicks(test::control<QPushButton>(w, "BitBtn2"), &QPushButton::clicked);
    w.show();
    EXPECT_EQ(clicks.count(), 1);
}

// The title-bar close writes the text fields but not the option switches: the clicked Terminal
// Services option stays "N" and ZOLT_CIDADES/Usa is never written.
TEST_F(MainWindowTest, TitleBarCloseSavesTheFieldsButNotTheSwitches) {
    writeBytes(progIni(), "[ZOLT]\r\nServidor=srv/3050\r\nTERMINAL_SERVICES=N\r\n");
    auto& w = show();
    test::control<QLineEdit>(w, "edServidor")->setText("novo/3050");
    test::control<controls::TEvCheckBox>(w, "EvTerminalService")->click();
    closeAndDestroy();
    EXPECT_EQ(read("ZOLT", "Servidor"), "novo/3050");
    EXPECT_EQ(read("ZOLT", "TERMINAL_SERVICES"), "N");
    EXPECT_EQ(read("ZOLT_CIDADES", "Usa"), "<missing>");
    // The server is also written to system.ini in the program folder, section SYSTEM.
    EXPECT_EQ(IniFile(prog_.file("system.ini")).readString("SYSTEM", "Servidor", ""), "novo/3050");
}

// OK writes the switches as well, then hides the window; the station type is changed only from
// code here.
TEST_F(MainWindowTest, OkSavesTheSwitchesAndClosesTheWindow) {
    auto& w = show();
    test::control<controls::TEvCheckBox>(w, "EvCidades")->click();
    test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->click();
    test::control<QComboBox>(w, "cbTipo")->setCurrentText("TERMINAL");
    test::control<QPushButton>(w, "BitBtn1")->click();
    EXPECT_FALSE(w.isVisible()) << "OK closes the window";
    // With no network share ticked, OK sets the executables folder and the share path to the
    // program folder's path.
    EXPECT_EQ(test::control<QLineEdit>(w, "edEXE")->text().toStdString(), prog_.path());
    EXPECT_EQ(test::control<QLineEdit>(w, "edDiretorio")->text().toStdString(), prog_.path());
    // Destroyed before reading, so whatever the window writes on destruction is on disk too.
    window_.reset();
    // Terminal Services was never clicked, so it is written as "N"; the other two switches were
    // clicked and are "S".
    EXPECT_EQ(read("ZOLT", "TERMINAL_SERVICES"), "N");
    EXPECT_EQ(read("ZOLT", "SEM_COMPARTILHAMENTO_REDE"), "S");
    EXPECT_EQ(read("ZOLT_CIDADES", "Usa"), "S");
    EXPECT_EQ(read("ZOLT_CIDADES", "Diretorio_Servidor"), prog_.path());
    EXPECT_EQ(read("ZOLT", "Diretorio_Servidor"), prog_.path());
    EXPECT_EQ(read("COFIG", "CAMEXE"), prog_.path());
}

// Terminal Services is read before the lookup fails, so it shows checked; the later fields keep
// their design-time text and `loaded()` is false.
TEST_F(MainWindowTest, ExitAfterAFailedLoadKeepsTheStoredSettings) {
    // Terminal Services on and a blank APPDATA: the settings lookup fails while
    // loading, after the switch was read.
    writeBytes(progIni(), "[ZOLT]\r\nTERMINAL_SERVICES=S\r\n");
    // Only spaces: the test takes APPDATA made of blanks to count as unset.
    platform::setEnv("APPDATA", "  ");
    auto& w = show();
    EXPECT_FALSE(w.loaded());
    ASSERT_EQ(boxes_.shown().size(), 1u) << "the error was reported";
    EXPECT_TRUE(test::control<controls::TEvCheckBox>(w, "EvTerminalService")->isChecked());
    EXPECT_EQ(test::control<QLineEdit>(w, "edAno")->text(), "2010") << "design-time text";

    // The cause goes away; the stored settings are there at exit.
    platform::setEnv("APPDATA", appData_.path());
    // The per-user copy of ZOLT.INI under APPDATA; once APPDATA is valid again the exit save must
    // go there and change only what the user typed.
    const std::string stored = "[ZOLT]\r\nAno=2024\r\nServidor=srv/3050\r\nTipo=TERMINAL\r\n"
                               "Caminho_Base_Dados=C:\\Z\\\r\n";
    const std::string copy = appData_.path() + "Tavrosel/ZOLT_8/ZOLT.INI";
    platform::forceDirs(appData_.path() + "Tavrosel/ZOLT_8/");
    writeBytes(copy, stored);

    // Focus and key presses make the change a user's edit, the kind the exit save writes even
    // after a failed load.
    test::control<QLineEdit>(w, "edServidor")->setFocus();
    QTest::keyClicks(test::control<QLineEdit>(w, "edServidor"),
                     "novo/3050"); // typed by the user: saved
    closeAndDestroy();
    std::string expected = stored;
    // 8 is the length of "srv/3050"; every other byte of the stored file, CRLFs included, must be
    // unchanged.
    expected.replace(expected.find("srv/3050"), 8, "novo/3050");
    EXPECT_EQ(readBytes(copy), expected);
}

// Line breaks are stripped from pasted and inserted text, and Return inserts nothing.
TEST_F(MainWindowTest, FieldsTakeNoLineBreaks) {
    auto& w = show();
    // The clipboard text starts and ends with CRLF; only "/srv/dados/" may reach the field.
    QApplication::clipboard()->setText(QStringLiteral("\r\n/srv/dados/\r\n"));
    test::control<QLineEdit>(w, "edCaminho")->clear();
    test::control<QLineEdit>(w, "edCaminho")->setFocus();
    test::control<QLineEdit>(w, "edCaminho")->paste();
    EXPECT_EQ(test::control<QLineEdit>(w, "edCaminho")->text(), "/srv/dados/");
    test::control<QLineEdit>(w, "edServidor")->setText(QStringLiteral("srv"));
    test::control<QLineEdit>(w, "edServidor")->setCursorPosition(3);
    // Both newlines are dropped: the cursor ends after the 5 characters kept, at 3 + 5 = 8.
    test::control<QLineEdit>(w, "edServidor")->insert(QStringLiteral("\n/3050\n"));
    EXPECT_EQ(test::control<QLineEdit>(w, "edServidor")->text(), "srv/3050");
    EXPECT_EQ(test::control<QLineEdit>(w, "edServidor")->cursorPosition(), 8);
    QTest::keyClick(test::control<QLineEdit>(w, "edServidor"), Qt::Key_Return);
    EXPECT_EQ(test::control<QLineEdit>(w, "edServidor")->text(), "srv/3050");
    // The saved values carry no line breaks either.
    closeAndDestroy();
    EXPECT_EQ(read("ZOLT", "Caminho_Base_Dados"), "/srv/dados/");
    EXPECT_EQ(read("ZOLT", "Servidor"), "srv/3050");
}

// One file that cannot be written (system.ini read-only) stops nothing else:
// every key of ZOLT.INI is written, and the failure is shown once.
TEST_F(MainWindowTest, SaveGoesOnPastAKeyThatFails) {
    // Read-only permission is what makes the file unwritable; where it is not enforced the test
    // cannot run.
    if (test::readOnlyFilesWritable())
        GTEST_SKIP() << "a read-only file can be written here (Wine run as root)";
    // 0444 makes system.ini read-only for everyone before the window opens.
    writeBytes(prog_.file("system.ini"), "[SYSTEM]\r\nServidor=velho\r\n");
    ASSERT_EQ(::chmod(prog_.file("system.ini").c_str(), 0444), 0);
    // The window's own handler reports the failure, which `boxes_` captures.
    ui::setApplicationExceptionHandler(&TFRMVORDEX::AppException);
    auto& w = show();
    test::control<QLineEdit>(w, "edServidor")->setText("novo/3050");
    test::control<QLineEdit>(w, "edCaminho")->setText("/srv/dados/");
    closeAndDestroy();
    EXPECT_EQ(read("ZOLT", "Servidor"), "novo/3050");
    EXPECT_EQ(read("ZOLT", "Caminho_Base_Dados"), "/srv/dados/");
    // No stored Tipo: the saved station type is the one a fresh installation shows.
    EXPECT_EQ(read("ZOLT", "Tipo"), "TERMINAL") << "a fresh installation's station type";
    ASSERT_EQ(boxes_.shown().size(), 1u) << "reported once";
    // Exactly one box, with the text built for this file, and system.ini keeps its old bytes.
    EXPECT_EQ(boxes_.shown()[0].text, station::unwritableFileText(prog_.file("system.ini")));
    EXPECT_EQ(readBytes(prog_.file("system.ini")), "[SYSTEM]\r\nServidor=velho\r\n");
}

// A read-only ZOLT.INI at the exit save, through the tool's own handler: one
// box, an error, that names the file in Portuguese; system.ini stays as it was.
TEST_F(MainWindowTest, ExitSaveIntoAReadOnlySettingsFileIsAnErrorAndSystemIniWaits) {
    if (test::readOnlyFilesWritable())
        GTEST_SKIP() << "a read-only file can be written here (Wine run as root)";
    // Permissions are removed only after `show`, so the load reads ZOLT.INI normally and only the
    // exit save hits a read-only file.
    const std::string stored = "[ZOLT]\r\nAno=2024\r\nServidor=velho/3050\r\n";
    const std::string system = "[SYSTEM]\r\nServidor=velho/3050\r\n";
    writeBytes(progIni(), stored);
    writeBytes(prog_.file("system.ini"), system);
    // The tool's own hook turns the failure into an error box naming the file.
    setAtivaAppExceptionHook(&ui::ativaAppException);
    auto& w = show();
    ASSERT_EQ(::chmod(progIni().c_str(), 0444), 0);
    test::control<QLineEdit>(w, "edServidor")->setText("novo/3050");
    closeAndDestroy();
    ::chmod(progIni().c_str(), 0644);
    setAtivaAppExceptionHook({});
    ui::setApplicationExceptionHandler({});
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].icon, MsgIcon::Error);
    EXPECT_EQ(boxes_.shown()[0].text, station::unwritableFileText(progIni()));
    EXPECT_EQ(readBytes(progIni()), stored);
    // system.ini is compared too: after ZOLT.INI fails it must not have been written.
    EXPECT_EQ(readBytes(prog_.file("system.ini")), system) << "never ahead of ZOLT.INI";
}

// A handler that fails hands its exception to the application-wide handler at
// its own boundary: nothing reaches the application object's last net.
TEST_F(MainWindowTest, HandlersCatchAtTheirOwnBoundary) {
    if (test::readOnlyFilesWritable())
        GTEST_SKIP() << "a read-only file can be written here (Wine run as root)";
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\n");
    auto& w = show();
    std::vector<std::string> handled;
    ui::setApplicationExceptionHandler([&](std::exception_ptr e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            handled.push_back(x.what());
        }
    });
    ASSERT_EQ(::chmod(progIni().c_str(), 0444), 0);
    const int before = ui::VordexApplication::netCatches();
    // A user click enables OK, and `mouseClick` sends real events, so OK's handler runs inside
    // event delivery.
    test::control<controls::TEvCheckBox>(w, "EvCidades")->click();
    QTest::mouseClick(test::control<QPushButton>(w, "BitBtn1"),
                      Qt::LeftButton); // OK: its writes fail
    // The failure was handled inside OK's handler: the net count is unchanged and the replaced
    // handler saw it once, with the unwritable-file text.
    EXPECT_EQ(ui::VordexApplication::netCatches(), before);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0], station::unwritableFileText(progIni()));
    EXPECT_TRUE(w.isVisible()) << "a failed OK leaves the window open";
    ::chmod(progIni().c_str(), 0644);
    ui::setApplicationExceptionHandler({});
}

// Each option draws its own 23 x 19 picture; a pixel at (9, 13) in it tells the checked, unchecked
// and pressed states apart.
TEST_F(MainWindowTest, OptionsShowThePictureOfTheirState) {
    auto& w = show();
    test::control<controls::TEvCheckBox>(w, "EvTerminalService")->setChecked(true);
    test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->setChecked(false);
    test::control<controls::TEvCheckBox>(w, "EvCidades")->setChecked(true);
    // Pressed and held: the pressed picture until the button goes up.
    QTest::mousePress(test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento"),
                      Qt::LeftButton, {}, QPoint(5, 5));

    // A pixel of each 23 x 19 picture, at the left of its option: on the
    // tick, on the white face, on the pressed face.
    const QImage image = w.grab().toImage();
    // Expected colour per option: the tick colour where checked, the pressed face for the held
    // one.
    const struct {
        controls::TEvCheckBox* option;
        QColor colour;
    } cases[] = {
        {test::control<controls::TEvCheckBox>(w, "EvTerminalService"), QColor(0, 150, 0)},
        {test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento"), QColor(212, 208, 200)},
        {test::control<controls::TEvCheckBox>(w, "EvCidades"), QColor(0, 150, 0)},
    };
    // The picture is centred vertically; a 23 px high option puts its top at (23 - 19) / 2 = 2.
    // The grabbed image is in device pixels, hence the ratio.
    for (const auto& c : cases) {
        const QPoint picture = c.option->mapTo(&w, QPoint(0, (c.option->height() - 19) / 2)) *
                               image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(picture + QPoint(9, 13)), c.colour)
            << c.option->objectName().toStdString();
    }
    // Released far below the option: no click, so the option stays unchecked and draws the white
    // face again.
    QTest::mouseRelease(test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento"),
                        Qt::LeftButton, {}, QPoint(5, 500));
    EXPECT_EQ(w.grab().toImage().pixelColor(
                  test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")
                      ->mapTo(&w, QPoint(9, 13 + (test::control<controls::TEvCheckBox>(
                                                      w, "EvSemCompartilhamento")
                                                      ->height() -
                                                  19) /
                                                     2))),
              QColor(255, 255, 255))
        << "released outside: unchecked again";
    EXPECT_FALSE(test::control<controls::TEvCheckBox>(w, "EvSemCompartilhamento")->isChecked());
    // OK stays disabled, showing that no click handler of the option ran.
    EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled()) << "no click handler ran";
}

// The button pictures are the program's own drawings; one known pixel of each identifies it.
TEST_F(MainWindowTest, ButtonsWearGlyphsOfTheirOwn) {
    // Never the icon theme's: a pixel of each picture.
    auto& w = create();
    const struct {
        QPushButton* button;
        QPoint at;
        QColor colour;
    } cases[] = {
        {test::control<QPushButton>(w, "BitBtn2"),
         {4, 2},
         QColor(128, 128, 0)}, // the database's rim
        {test::control<QPushButton>(w, "BitBtn3"),
         {5, 5},
         QColor(0, 128, 128)}, // the computer's screen
        {test::control<QPushButton>(w, "BitBtn4"),
         {7, 13},
         QColor(0, 0, 255)}, // the socket's cable
        {test::control<QPushButton>(w, "BitBtn1"), {5, 11}, QColor(0, 128, 0)}, // the tick
    };
    for (const auto& c : cases) {
        // Rendered at 16 x 16; the top-left corner must be fully transparent, so the picture is no
        // opaque square.
        const QImage glyph = c.button->icon().pixmap(16, 16).toImage();
        ASSERT_FALSE(glyph.isNull()) << c.button->objectName().toStdString();
        EXPECT_EQ(glyph.pixelColor(c.at), c.colour) << c.button->objectName().toStdString();
        EXPECT_EQ(glyph.pixelColor(0, 0).alpha(), 0) << c.button->objectName().toStdString();
    }
}

// QFontInfo gives the font actually resolved, so a bold font falling back to another family or
// size fails here.
TEST_F(MainWindowTest, BoldTextsDrawBoldInTheWindowsFace) {
    // The year, the result panel's caption and its two lines.
    auto& w = create();
    const QFontInfo window(w.font());
    for (QWidget* x : std::initializer_list<QWidget*>{
             test::control<QLineEdit>(w, "edAno"), test::control<QGroupBox>(w, "GroupBox6"),
             test::control<QLabel>(w, "lbVrsCon"), test::control<QLabel>(w, "lbVrsDB")}) {
        const QFontInfo info(x->font());
        EXPECT_EQ(info.family().toStdString(), window.family().toStdString())
            << x->objectName().toStdString();
        EXPECT_EQ(info.pixelSize(), window.pixelSize()) << x->objectName().toStdString();
        // `drawsBold` checks the font as drawn, beyond its bold flag.
        EXPECT_TRUE(test::drawsBold(x->font())) << x->objectName().toStdString();
    }
    EXPECT_FALSE(test::control<QPlainTextEdit>(w, "Memo5")->font().bold())
        << "the result memo keeps its own font";
}

// A mouse move on the Test button arms the balloon's wake-up timer; the balloon shows the button's
// tooltip with its left edge at the pointer.
TEST_F(MainWindowTest, ButtonHintShowsAsABalloon) {
    auto& w = show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QPoint centre = test::control<QPushButton>(w, "BitBtn2")->rect().center();
    // Sent directly with both the local and the global position; the balloon is placed from the
    // global one.
    QMouseEvent move(QEvent::MouseMove, QPointF(centre),
                     QPointF(test::control<QPushButton>(w, "BitBtn2")->mapToGlobal(centre)),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(test::control<QPushButton>(w, "BitBtn2"), &move);
    auto* wakeUp = test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")
                       ->findChild<QTimer*>(QStringLiteral("hintWakeUp"));
    ASSERT_NE(wakeUp, nullptr);
    // 800 ms before the balloon appears; the wait below allows up to 10 s.
    EXPECT_EQ(wakeUp->interval(), 800);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")->hintWindow() &&
                   test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")
                       ->hintWindow()
                       ->isVisible();
        },
        10000));
    const auto* balloon =
        test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")->hintWindow();
    EXPECT_EQ(balloon->lines(),
              QStringList{QStringLiteral("Verifica conexão do banco de dados com o gerenciador.")});
    EXPECT_EQ(balloon->geometry().left(),
              test::control<QPushButton>(w, "BitBtn2")->mapToGlobal(centre).x());
    // Once shown, the balloon hides after 4000 ms.
    EXPECT_EQ(test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")
                  ->findChild<QTimer*>(QStringLiteral("hintHide"))
                  ->interval(),
              4000);
}

// A disabled button still shows its hint, from a mouse move sent through QTest.
TEST_F(MainWindowTest, DisabledOkShowsItsHintAsABalloon) {
    // OK is disabled at the start; the mouse resting on it shows its hint.
    auto& w = show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    QTest::mouseMove(test::control<QPushButton>(w, "BitBtn1"),
                     test::control<QPushButton>(w, "BitBtn1")->rect().center());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")->hintWindow() &&
                   test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")
                       ->hintWindow()
                       ->isVisible();
        },
        10000));
    EXPECT_EQ(test::control<controls::TEvHintBalloon>(w, "EvHintBalloon1")->hintWindow()->lines(),
              QStringList{QStringLiteral("Salva configurações.")});
}

} // namespace
} // namespace vordex::app

namespace vordex::app {
namespace {

// A failed Test run offers Diagnosticar; the diagnosis runs in a worker over
// the fields as they are then, shows each step as it ends, and copies the
// report the command line writes. Without a client library it stops there,
// on any system.
TEST_F(MainWindowTest, DiagnosticarAfterAFailedTestShowsTheStepsAndCopiesTheReport) {
    // A program folder with an application password and a ZOLT.INI naming a library file that does
    // not exist; its name has a space.
    writeBytes(prog_.file("vordex.conf"), "[Vordex]\r\nAppPassword=x\r\n");
    const std::string dll = prog_.file("no client.dll");
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\n"
                          "Servidor=127.0.0.1/1\r\nDLL=" +
                              dll + "\r\n");
    auto& w = show();
    auto* diagnose = test::control<QPushButton>(w, "btnDiagnosticar");
    // The Diagnosticar button stays hidden until a Test run fails.
    EXPECT_TRUE(diagnose->isHidden()) << "until a test fails";
    QTest::mouseClick(test::control<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    // `rfind(text, 0) == 0` is a starts-with check: the Test run's box begins with the
    // library-not-found message.
    EXPECT_EQ(boxes_.shown()[0].text.rfind("Arquivo DLL de Conexão não Encontrado!", 0), 0u)
        << "the test's own box stays as it was";
    ASSERT_FALSE(diagnose->isHidden());

    // The fields as shown now, not as saved.
    test::control<QLineEdit>(w, "edServidor")->setText(QStringLiteral("outro/3051"));
    QTest::mouseClick(diagnose, Qt::LeftButton);
    // The diagnosis window is a child of the main window, found by object name.
    auto* window = test::control<TfrmDiagnostico>(w, "TfrmDiagnostico");
    auto* memo = test::control<QPlainTextEdit>(*window, "mmDiagnostico");
    QStringList shown;
    // Records each state of the memo from this point on, so every step can be seen as it was
    // shown.
    QObject::connect(memo, &QPlainTextEdit::textChanged,
                     [&] { shown.push_back(memo->toPlainText()); });
    // Waits up to 60 s for the worker to finish; the window stays open afterwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 60000));
    EXPECT_TRUE(window->isVisible());

    // One diagnosis, for the data base: step 1 found the settings, step 2 ("biblioteca") failed
    // naming the library file.
    ASSERT_EQ(window->result().size(), 1u);
    const diagnosis::Diagnosis& d = window->result()[0];
    EXPECT_EQ(d.base, conntest::Base::Dados);
    EXPECT_EQ(d.connection.rfind("outro/3051:", 0), 0u) << d.connection;
    ASSERT_EQ(d.steps.size(), 2u);
    EXPECT_EQ(d.steps[0].state, diagnosis::Step::State::Ok);
    EXPECT_EQ(d.steps[1].id, "biblioteca");
    EXPECT_EQ(d.steps[1].state, diagnosis::Step::State::Failed);
    EXPECT_NE(d.steps[1].cause.find(dll), std::string::npos) << d.steps[1].cause;
    // A step at a time, then the report.
    ASSERT_GE(shown.size(), 3);
    EXPECT_TRUE(shown[0].startsWith("Diagnóstico BASE ZOLT: outro/3051:"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("1. [ok] Configuração encontrada"));
    EXPECT_FALSE(shown[0].contains("2. "));
    EXPECT_TRUE(shown[1].contains("2. [FALHOU] A biblioteca cliente carrega"));
    // Every state but the last ends with the in-progress line; the last is the report with no such
    // line.
    for (qsizetype i = 0; i + 1 < shown.size(); ++i)
        EXPECT_TRUE(shown[i].endsWith("  Em andamento...\n")) << shown[i].toStdString();

    // The report is the one the command line writes from the same result, and it is what the memo
    // holds at the end.
    const std::string report = diagnosis::reportText(window->result());
    EXPECT_EQ(window->report(), report);
    EXPECT_EQ(memo->toPlainText().toStdString(), report);
    // The cause lines, longer than the window is wide, wrap at its edge.
    QCoreApplication::processEvents();
    // The failed step's cause line is wider than the memo; a horizontal scroll maximum of 0 shows
    // it wraps instead.
    const std::string longest = "     Causa (library_missing): " + d.steps[1].cause;
    EXPECT_GT(memo->fontMetrics().horizontalAdvance(QString::fromStdString(longest)),
              memo->viewport()->width());
    EXPECT_EQ(memo->horizontalScrollBar()->maximum(), 0) << "nothing cut at the right edge";
    const diagnosis::Step& failed = window->result().at(0).steps.back();
    EXPECT_EQ(failed.code, "library_missing");
    EXPECT_NE(report.find("Causa (library_missing): " + failed.cause), std::string::npos) << report;
    // Cleared first, so only the copy button can put the report on the clipboard.
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(test::control<QPushButton>(*window, "btnCopiar"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), report);
    // Still the one box from the Test run.
    EXPECT_EQ(boxes_.shown().size(), 1u) << "the diagnosis shows no box";

    // A second click diagnoses again, in the same window.
    QTest::mouseClick(diagnose, Qt::LeftButton);
    // A second click reuses the diagnosis window instead of opening another, and again yields one
    // diagnosis.
    EXPECT_EQ(w.findChildren<TfrmDiagnostico*>().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 60000));
    EXPECT_EQ(window->result().size(), 1u);
}

// A file that is no client library: the Test run's box and the diagnosis both
// say so in Portuguese, naming the file.
TEST_F(MainWindowTest, LibraryThatIsNoClientIsNamedByTheTestAndTheDiagnosis) {
    // The library file exists but holds text; both the Test box and the diagnosis name it with the
    // same reason.
    writeBytes(prog_.file("vordex.conf"), "[Vordex]\r\nAppPassword=x\r\nAdminPassword=y\r\n");
    const std::string dll = prog_.file("fbclient texto.dll");
    writeBytes(dll, "[ZOLT]\r\nisto não é uma biblioteca\r\n");
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\nServidor=127.0.0.1/1\r\nDLL=" + dll + "\r\n");
    auto& w = show();
    QTest::mouseClick(test::control<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    // The reason sentence, with the file's full path, that both places must contain.
    const std::string reason = "O arquivo " + dll + " não é uma biblioteca (nem ELF nem PE)";
    EXPECT_NE(boxes_.shown()[0].text.find(reason), std::string::npos) << boxes_.shown()[0].text;

    QTest::mouseClick(test::control<QPushButton>(w, "btnDiagnosticar"), Qt::LeftButton);
    auto* window = test::control<TfrmDiagnostico>(w, "TfrmDiagnostico");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 60000));
    ASSERT_EQ(window->result().size(), 1u);
    const diagnosis::Step& step = window->result()[0].steps.back();
    // The failed last step has code "library_not_firebird", and its cause begins with the reason.
    EXPECT_EQ(step.code, "library_not_firebird");
    EXPECT_EQ(step.cause.rfind(reason, 0), 0u) << step.cause;
    EXPECT_NE(window->report().find("Causa (library_not_firebird): " + reason), std::string::npos)
        << window->report();
}

// Closing the window while a diagnosis runs waits for its steps, and nothing
// of it reaches the destroyed window.
TEST_F(MainWindowTest, WindowGoesAwayDuringADiagnosis) {
    // The library file is missing, so the Test run fails and Diagnosticar appears.
    writeBytes(prog_.file("vordex.conf"), "[Vordex]\r\nAppPassword=x\r\n");
    writeBytes(progIni(), "[ZOLT]\r\nAno=2024\r\nDLL=" + prog_.file("none.dll") + "\r\n");
    auto& w = show();
    QTest::mouseClick(test::control<QPushButton>(w, "BitBtn2"), Qt::LeftButton);
    QTest::mouseClick(test::control<QPushButton>(w, "btnDiagnosticar"), Qt::LeftButton);
    // The window is closed and destroyed while the diagnosis may still be running; processing the
    // queued events afterwards must not reach it.
    closeAndDestroy();
    QCoreApplication::processEvents();
    // The test passes once nothing has crashed or failed up to here.
    SUCCEED();
}

} // namespace
} // namespace vordex::app
