// The Test button of the main window, offscreen, against the private Firebird
// server that the test command starts.
#include "app/diagnosticwindow.h"
#include "app/mainwindow.h"
#include "controls/evcheckbox.h"
#include "db/fb/fb.h"
#include "diagnosis/settings.h"
#include "errors/ui/apphandler.h"
#include "net/netns.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "station/load.h"
#include "support/controls.h"
#include "support/deadservers.h"
#include "support/fbserver.h"
#include "support/qtapp.h"
#include "support/silentserver.h"
#include "support/tempdir.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <memory>

namespace vordex::app {
namespace {

// A close that cuts a wait ends in well under a second on an idle machine; the
// check allows half the connection bound, so that only the cut (never the
// bound running out) passes it, however loaded the machine is.
constexpr auto kCloseCutsWithin = fb::kConnectTimeout / 2;

std::string env(const char* name) {
    return platform::getEnv(name).value_or("");
}

class TestButton : public ::testing::Test {
protected:
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    // A variable of that server ("PORT": VORDEX_TEST_FB_PORT).
    std::string fbEnv(const char* suffix) const { return env((version().prefix + suffix).c_str()); }

    void SetUp() override {
        test::application();
        if (fbEnv("PORT").empty())
            GTEST_FAIL() << "The private Firebird server (" << version().prefix
                         << "*) is not running: run scripts/test.sh.";
        platform::setProgramDirOverride(prog.path());
        platform::setEnv("VORDEX_ADMIN_PASSWORD", fbEnv("ADMIN_PASSWORD"));
        platform::setEnv("VORDEX_APP_PASSWORD", fbEnv("APP_PASSWORD"));
        setAtivaAppExceptionHook(&ui::ativaAppException);
        data = fbEnv("DATA") + "/";
        server = fbEnv("HOST") + "/" + fbEnv("PORT");
        test::writeBytes(prog.file("ZOLT.INI"),
                         "[ZOLT]\r\nAno=2024\r\nSO_Servidor=LINUX\r\nTipo=SERVIDOR\r\n"
                         "Servidor=" +
                             server + "\r\nServidorTABDEF=" + server +
                             "\r\nServidorFOTOS=" + server + "\r\nCaminho_Base_Dados=" + data +
                             "\r\nCaminho_Base_Dados_TABDEF=" + data +
                             "\r\nCaminho_Base_Fotos=" + data + "\r\nDiretorio_Servidor=" + data +
                             "\r\nDLL=" + fbEnv("CLIENT") + "\r\n");
    }
    void TearDown() override {
        window.reset();
        setAtivaAppExceptionHook({});
        platform::setProgramDirOverride("");
    }

    TFRMVORDEX& show(QStringList args = {QStringLiteral("vordex")}) {
        window = std::make_unique<TFRMVORDEX>(args);
        window->show();
        return *window;
    }
    // A click as the user makes it: through the event loop and its handler.
    void clickTest() {
        QTest::mouseClick(test::control<QPushButton>(*window, "BitBtn2"), Qt::LeftButton);
    }
    QStringList lines() const {
        return test::control<QPlainTextEdit>(*window, "Memo5")
            ->toPlainText()
            .split(QLatin1Char('\n'));
    }
    QColor memoColour() const {
        return test::control<QPlainTextEdit>(*window, "Memo5")->palette().color(QPalette::Base);
    }
    QColor labelColour() const {
        return test::control<QLabel>(*window, "lbVrsCon")->palette().color(QPalette::Window);
    }
    std::string read(const std::string& key) const {
        return IniFile(prog.file("ZOLT.INI")).readString("ZOLT", key, "<missing>");
    }

    test::TempDir prog;
    test::MessageBoxCapture boxes;
    std::unique_ptr<TFRMVORDEX> window;
    std::string data, server;
};

// The tests whose outcome depends on the server's version, on each version.
class TestButtonEach : public TestButton, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    const test::FbVersion& version() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Versions, TestButtonEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

TEST_P(TestButtonEach, SucceedsOnEachTab) {
    auto& w = show();
    ASSERT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    struct Case {
        QWidget* tab;
        std::string database;
        std::string label;
        QWidget* inViewAfter = nullptr; // the tab itself unless given
    } cases[] = {
        {test::control<QWidget>(w, "TabSheet3"), server + ":" + data + "ARQ2024/ZOLT2024.FDB",
         "BASE ZOLT"},
        // the photos set-up of the first test named the photos base by its file
        {test::control<QWidget>(w, "TabSheet2"), server + ":" + data + "ARQ2024/ZOLT2024F.FDB",
         "BASE FOTOS"},
        {test::control<QWidget>(w, "TabSheet4"), server + ":" + data + "TABDEF/TABDEF.FDB",
         "BASE TABDEF"},
        // the client library's page tests the main base, whose page comes into view
        {test::control<QWidget>(w, "TabSheet1"), server + ":" + data + "ARQ2024/ZOLT2024.FDB",
         "BASE ZOLT", test::control<QWidget>(w, "TabSheet3")},
    };
    std::string afterFirst;
    for (const auto& c : cases) {
        test::control<QTabWidget>(w, "RzPageControl1")->setCurrentWidget(c.tab);
        clickTest();
        EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
        const QStringList l = lines();
        ASSERT_EQ(l.size(), 5) << l.join('|').toStdString();
        EXPECT_EQ(l[0], "String de Conexão:");
        EXPECT_EQ(l[1].toStdString(), c.database);
        EXPECT_TRUE(
            l[2].startsWith(QString::fromStdString("Conexão " + c.label + " estabelecida em ")));
        EXPECT_EQ(l[3], "Conectado em: ");
        EXPECT_EQ(l[4].toStdString(), c.database);
        EXPECT_EQ(memoColour(), QColor(Qt::blue));
        EXPECT_EQ(test::control<QPlainTextEdit>(w, "Memo5")->palette().color(QPalette::Text),
                  QColor(Qt::white));
        EXPECT_FALSE(test::control<QPlainTextEdit>(w, "Memo5")->font().bold());
        EXPECT_EQ(labelColour(), QColor(Qt::blue));
        EXPECT_EQ(test::control<QLabel>(w, "lbVrsCon")->text().toStdString(),
                  " Conectado: " + version().serverVersion + " ");
        EXPECT_EQ(test::control<QLabel>(w, "lbVrsDB")->text().toStdString(),
                  " Base de dados: " + version().desc + " ");
        EXPECT_TRUE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
        EXPECT_TRUE(test::control<QPushButton>(w, "BitBtn2")->isEnabled());
        EXPECT_EQ(test::control<QTabWidget>(w, "RzPageControl1")->currentWidget(),
                  c.inViewAfter ? c.inViewAfter : c.tab);
        if (afterFirst.empty()) {
            EXPECT_EQ(test::control<QLineEdit>(w, "edServidorFOTOS")->text().toStdString(), server);
            EXPECT_EQ(test::control<QLineEdit>(w, "edCaminhoFOTOS")->text().toStdString(),
                      data + "ARQ2024/ZOLT2024F.FDB");
            EXPECT_EQ(read("FotosDB"), "OK");
            afterFirst = test::readBytes(prog.file("ZOLT.INI"));
        } else if (c.tab == test::control<QWidget>(w, "TabSheet2")) {
            EXPECT_EQ(test::readBytes(prog.file("ZOLT.INI")), afterFirst) << "set up once";
        }
    }
    EXPECT_EQ(read("TABDEF_VERSAO"), version().acronym);
    EXPECT_EQ(read("FB_CLIENT_REQUIRED"), "");
}

TEST_F(TestButton, UnreachableServerShowsTheConnectionFailure) {
    auto& w = show();
    IniFile(prog.file("ZOLT.INI")).writeString("ZOLT", "FotosDB", "OK");
    test::control<QLineEdit>(w, "edServidorFOTOS")->setText("127.0.0.1/1"); // nothing listens there
    test::control<QTabWidget>(w, "RzPageControl1")
        ->setCurrentWidget(test::control<QWidget>(w, "TabSheet2"));
    clickTest();
    const QStringList l = lines();
    ASSERT_EQ(l.size(), 5) << l.join('|').toStdString();
    EXPECT_EQ(l[2], "Conexão BASE FOTOS Falhou.");
    EXPECT_EQ(l[3], "Não conseguiu conectar em: ");
    EXPECT_EQ(memoColour(), QColor(Qt::red));
    EXPECT_EQ(labelColour(), QColor(Qt::red));
    EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    EXPECT_TRUE(test::control<QPushButton>(w, "BitBtn2")->isEnabled()) << "a new test can start";
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Atenção");
    EXPECT_EQ(boxes.shown()[0].text.rfind("FALHA DE CONEXÃO. TENTE NOVAMENTE!!", 0), 0u)
        << boxes.shown()[0].text;
    EXPECT_NE(boxes.shown()[0].text.find("127.0.0.1"), std::string::npos);
}

// Another program on the port (a web server), met by the account check on the
// main server or by the connection to the photos base: the box names the cause
// as the diagnosis does, under the client's text, with the error icon.
TEST_F(TestButton, AProgramThatIsNoFirebirdServerIsNamedInTheBox) {
    test::SilentServer web("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
    const QString webServer = QString::fromStdString("127.0.0.1/" + std::to_string(web.port()));
    struct Case {
        const char* field;
        const char* tab;
    } cases[] = {{"edServidorFOTOS", "TabSheet2"}, {"edServidor", "TabSheet3"}};
    IniFile(prog.file("ZOLT.INI")).writeString("ZOLT", "FotosDB", "OK");
    auto& w = show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        boxes.boxes().shown.clear();
        test::control<QLineEdit>(w, c.field)->setText(webServer);
        test::control<QTabWidget>(w, "RzPageControl1")
            ->setCurrentWidget(test::control<QWidget>(w, c.tab));
        clickTest();
        ASSERT_EQ(boxes.shown().size(), 1u);
        const MessageRequest& box = boxes.shown()[0];
        EXPECT_EQ(box.title, "Atenção");
        EXPECT_EQ(box.icon, MsgIcon::Error);
        EXPECT_NE(box.text.find("Causa (not_firebird): "), std::string::npos) << box.text;
        EXPECT_NE(box.text.find("RemoteServicePort"), std::string::npos) << box.text;
        EXPECT_FALSE(test::control<QPushButton>(w, "btnDiagnosticar")->isHidden());
    }
}

// After a failed test Diagnosticar names the cause of that base's failure
// (nothing listens on its port) and copies the report; a test that succeeds
// hides it again.
TEST_F(TestButton, DiagnosticarNamesTheCauseOfTheFailedBase) {
    auto& w = show();
    IniFile(prog.file("ZOLT.INI")).writeString("ZOLT", "FotosDB", "OK");
    auto* diagnose = test::control<QPushButton>(w, "btnDiagnosticar");
    test::control<QLineEdit>(w, "edServidorFOTOS")->setText("127.0.0.1/1");
    test::control<QTabWidget>(w, "RzPageControl1")
        ->setCurrentWidget(test::control<QWidget>(w, "TabSheet2"));
    EXPECT_TRUE(diagnose->isHidden());
    clickTest();
    ASSERT_EQ(boxes.shown().size(), 1u);
    ASSERT_FALSE(diagnose->isHidden());
    const QStringList failed = lines();

    QTest::mouseClick(diagnose, Qt::LeftButton);
    auto* window = test::control<TfrmDiagnostico>(w, "TfrmDiagnostico");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 120000));
    ASSERT_EQ(window->result().size(), 1u);
    const diagnosis::Diagnosis& d = window->result()[0];
    EXPECT_EQ(d.base, conntest::Base::Fotos);
    ASSERT_FALSE(d.steps.empty());
    const diagnosis::Step& last = d.steps.back();
    EXPECT_EQ(last.id, "porta");
    EXPECT_EQ(last.state, diagnosis::Step::State::Failed);
    EXPECT_EQ(last.target, "127.0.0.1/1");
    const std::string report = diagnosis::reportText(window->result());
    EXPECT_NE(report.find("Diagnóstico BASE FOTOS"), std::string::npos) << report;
    EXPECT_EQ(last.code, "port_refused");
    EXPECT_NE(report.find("Causa (port_refused): " + last.cause.substr(0, 20)), std::string::npos)
        << report;
    EXPECT_EQ(test::control<QPlainTextEdit>(*window, "mmDiagnostico")->toPlainText().toStdString(),
              report);
    QTest::mouseClick(test::control<QPushButton>(*window, "btnCopiar"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), report);
    EXPECT_EQ(lines(), failed) << "the test's result stays as it was";
    EXPECT_EQ(boxes.shown().size(), 1u);

    test::control<QLineEdit>(w, "edServidorFOTOS")->setText(QString::fromStdString(server));
    clickTest();
    EXPECT_EQ(memoColour(), QColor(Qt::blue));
    EXPECT_TRUE(diagnose->isHidden()) << "the test succeeded";
}

TEST_P(TestButtonEach, FailedTabdefTestAsksWhetherToKeepTheServerVersion) {
    auto& w = show();
    IniFile(prog.file("ZOLT.INI")).writeString("ZOLT", "FotosDB", "OK");
    test::control<QLineEdit>(w, "edCaminhoTABDEF")
        ->setText(QString::fromStdString(data + "missing/"));
    test::control<QTabWidget>(w, "RzPageControl1")
        ->setCurrentWidget(test::control<QWidget>(w, "TabSheet4"));
    for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        boxes.boxes().shown.clear();
        boxes.boxes().answers.push_back(answer);
        clickTest();
        ASSERT_EQ(boxes.shown().size(), 2u) << "the question, then the failure";
        EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(boxes.shown()[0].defaultButton, MsgResult::No);
        EXPECT_EQ(boxes.shown()[0].text.rfind(
                      "!!! Atenção !!!\r\rConexão requer \r" + version().serverVersion, 0),
                  0u);
        EXPECT_EQ(read("TABDEF_VERSAO"),
                  answer == MsgResult::Yes ? version().acronym : "<missing>");
        EXPECT_EQ(memoColour(), QColor(Qt::red));
        EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    }
    boxes.boxes().shown.clear();
    clickTest(); // the stored code now matches: nothing asked
    EXPECT_EQ(boxes.shown().size(), 1u);
}

TEST_F(TestButton, ClientLibraryChecksShowTheLibraryTab) {
    test::writeBytes(prog.file("gds32.dll"), "x");
    struct Case {
        std::string dll, message;
    } cases[] = {
        {prog.file("missing.so"), "Arquivo DLL de Conexão não Encontrado!"},
        {prog.file("gds32.dll"), "Arquivo DLL de Conexão Inválido!"},
    };
    auto& w = show();
    for (const auto& c : cases) {
        boxes.boxes().shown.clear();
        test::control<QPlainTextEdit>(w, "Memo5")->clear();
        test::control<QTabWidget>(w, "RzPageControl1")
            ->setCurrentWidget(test::control<QWidget>(w, "TabSheet4"));
        test::control<QLineEdit>(w, "edCaminhoDLL")->setText(QString::fromStdString(c.dll));
        clickTest();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(c.message, 0), 0u);
        // The file that DLL names, not an example.
        EXPECT_NE(boxes.shown()[0].text.find(c.dll), std::string::npos) << boxes.shown()[0].text;
        EXPECT_EQ(boxes.shown()[0].text.find("Tavrosel"), std::string::npos);
        EXPECT_EQ(test::control<QTabWidget>(w, "RzPageControl1")->currentWidget(),
                  test::control<QWidget>(w, "TabSheet1"));
        EXPECT_TRUE(test::control<QPlainTextEdit>(w, "Memo5")->toPlainText().isEmpty())
            << "nothing else happens";
        EXPECT_FALSE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
    }
}

// Diagnosticar after a Test that stopped at a missing client library, with no
// password for the system's account: the diagnosis reaches the library, which
// needs no password, and names the same failure.
TEST_F(TestButton, DiagnosticarAfterAMissingLibraryNamesTheLibrary) {
    auto& w = show();
    const std::string dll = prog.file("sumiu/fbclient.dll");
    test::control<QLineEdit>(w, "edCaminhoDLL")->setText(QString::fromStdString(dll));
    clickTest();
    ASSERT_EQ(boxes.shown().size(), 1u);
    auto* diagnose = test::control<QPushButton>(w, "btnDiagnosticar");
    ASSERT_FALSE(diagnose->isHidden());
    platform::setEnv("VORDEX_APP_PASSWORD", std::nullopt);
    QTest::mouseClick(diagnose, Qt::LeftButton);
    auto* window = test::control<TfrmDiagnostico>(w, "TfrmDiagnostico");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->running(); }, 120000));
    ASSERT_EQ(window->result().size(), 1u);
    const diagnosis::Step& last = window->result()[0].steps.back();
    EXPECT_EQ(last.id, "biblioteca");
    EXPECT_EQ(last.code, "library_missing");
    EXPECT_NE(last.cause.find(dll), std::string::npos) << last.cause;
}

TEST_F(TestButton, ArgumentOneTestsOnceLoaded) {
    auto& w = show({"vordex", "1"});
    EXPECT_EQ(lines().value(2).left(30), QString("Conexão BASE ZOLT estabelecida"));
    EXPECT_TRUE(test::control<QPushButton>(w, "BitBtn1")->isEnabled());
}

TEST_F(TestButton, WindowKeepsDrawingAndOneTestRunsAtATime) {
    auto& w = show();
    int ticks = 0, whileTesting = 0;
    bool buttonEnabledWhileTesting = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!w.testing())
            return;
        ++whileTesting;
        buttonEnabledWhileTesting =
            buttonEnabledWhileTesting && test::control<QPushButton>(w, "BitBtn2")->isEnabled();
        w.BitBtn2Click(); // a second start is refused
    });
    timer.start(0);
    clickTest();
    timer.stop();
    EXPECT_GT(whileTesting, 0) << "events are handled while the test connects";
    EXPECT_FALSE(buttonEnabledWhileTesting);
    EXPECT_EQ(lines().size(), 5) << "one run only: " << lines().join('|').toStdString();
    EXPECT_TRUE(boxes.shown().empty());
}

// What the user asks for while a test runs: OK is carried out when the run
// ends (it saves and closes); closing the window cancels the run and closes
// it without a box.
TEST_F(TestButton, CloseAndOkDuringARunAreCarriedOutAfterIt) {
    for (const bool viaOk : {false, true}) {
        SCOPED_TRACE(viaOk ? "OK" : "close");
        auto& w = show();
        test::control<controls::TEvCheckBox>(w, "EvCidades")
            ->click(); // a switch that only OK writes
        bool asked = false;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!w.testing() || asked)
                return;
            asked = true;
            if (viaOk)
                QTest::mouseClick(test::control<QPushButton>(w, "BitBtn1"), Qt::LeftButton);
            else
                w.close();
            EXPECT_TRUE(w.isVisible()) << "the window stays while the test runs";
        });
        timer.start(0);
        clickTest();
        timer.stop();
        EXPECT_TRUE(asked);
        if (viaOk) {
            EXPECT_EQ(lines().size(), 5) << "the run went to its end";
        }
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_FALSE(w.isVisible()) << "carried out after the run";
        EXPECT_EQ(IniFile(prog.file("ZOLT.INI")).readString("ZOLT_CIDADES", "Usa", "<missing>"),
                  viaOk ? "S" : "<missing>");
        window.reset();
        IniFile(prog.file("ZOLT.INI")).eraseSection("ZOLT_CIDADES");
    }
}

#ifndef _WIN32 // the stand-in server is POSIX only
// Threads of this process now. The client library starts threads of its own
// at its first use: a test counts after a run that used it.
std::size_t threadCount() {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                      std::filesystem::directory_iterator()));
}

// Closing the window while a test waits on a server that takes the connection
// and never answers cancels the run: the window is gone at once, with
// no box, no thread left, and the settings saved as at any close.
TEST_F(TestButton, CloseDuringATestOnASilentServerEndsItAtOnce) {
    test::SilentServer silent;
    auto& w = show();
    clickTest(); // the client library in use
    ASSERT_EQ(memoColour(), QColor(Qt::blue));
    test::control<controls::TEvCheckBox>(w, "EvCidades")->click(); // only OK writes it
    test::control<QLineEdit>(w, "edServidor")
        ->setText(QString::fromStdString("127.0.0.1/" + std::to_string(silent.port())));
    const std::size_t threadsBefore = threadCount();
    std::chrono::steady_clock::time_point closedAt;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!w.testing() || silent.requests() == 0 || closedAt != decltype(closedAt){})
            return;
        closedAt = std::chrono::steady_clock::now();
        w.close();
    });
    timer.start(50);
    clickTest();
    timer.stop();
    ASSERT_NE(closedAt, decltype(closedAt){}) << "the test never waited on the server";
    EXPECT_FALSE(w.isVisible());
    EXPECT_LT(std::chrono::steady_clock::now() - closedAt, kCloseCutsWithin);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(threadCount(), threadsBefore);
    window.reset();
    EXPECT_EQ(read("Servidor"), "127.0.0.1/" + std::to_string(silent.port()))
        << "saved as at any close";
    EXPECT_EQ(IniFile(prog.file("ZOLT.INI")).readString("ZOLT_CIDADES", "Usa", "<missing>"),
              "<missing>");
}

// Closing the diagnosis window while its services step waits on a server
// that takes the connection and never answers: the window is gone at once,
// with nothing left running.
TEST_F(TestButton, ClosingTheDiagnosisWhileItWaitsEndsItAtOnce) {
    test::SilentServer silent;
    auto& w = show();
    clickTest(); // the client library in use
    ASSERT_EQ(memoColour(), QColor(Qt::blue));
    test::control<QLineEdit>(w, "edServidor")
        ->setText(QString::fromStdString("127.0.0.1/" + std::to_string(silent.port())));
    const std::size_t threadsBefore = threadCount();
    auto* diagnosis = new TfrmDiagnostico(&w);
    diagnosis->diagnosticar(diagnosis::settingsOf(w.fields(), station::effectiveFile()),
                            {conntest::Base::Dados});
    diagnosis->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.requests() > 0; }, 10000))
        << "the services step never reached the server";
    QTest::qWait(200);
    ASSERT_TRUE(diagnosis->running());
    const auto start = std::chrono::steady_clock::now();
    diagnosis->close();
    EXPECT_LT(std::chrono::steady_clock::now() - start, kCloseCutsWithin);
    EXPECT_FALSE(diagnosis->isVisible());
    EXPECT_FALSE(diagnosis->running());
    EXPECT_EQ(threadCount(), threadsBefore);
    QTest::qWait(100); // what the ended run posted is dropped
    EXPECT_TRUE(diagnosis->report().empty());
    EXPECT_TRUE(boxes.shown().empty());
}

// One click of Test on a station whose server is dead: a server that takes the
// connection and never answers, or a port whose packets vanish (in a private
// network namespace, as root). The click ends within one bound, with the
// connection-failure box naming the server that did not answer (met by the
// account check, the run's first step on the main server).
TEST_F(TestButton, OneClickOnADeadServerEndsWithinOneBound) {
    VORDEX_SKIP_WITHOUT_PRIVATE_NETWORK();
    const test::DeadServers dead; // in the private network, where the run goes
    const std::string serverTexts[] = {dead.silentServer(), dead.droppedServer()};
    for (const std::string& serverText : serverTexts) {
        SCOPED_TRACE(serverText);
        const std::size_t boxesBefore = boxes.shown().size();
        auto& w = show();
        for (const char* field : {"edServidor", "edServidorTABDEF", "edServidorFOTOS"})
            test::control<QLineEdit>(w, field)->setText(QString::fromStdString(serverText));
        const auto start = std::chrono::steady_clock::now();
        clickTest();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(),
                  test::DeadServers::kBound.count())
            << "ms";
        EXPECT_FALSE(w.testing());
        EXPECT_TRUE(test::control<QPushButton>(w, "BitBtn2")->isEnabled())
            << "a new test can start";
        ASSERT_EQ(boxes.shown().size(), boxesBefore + 1);
        EXPECT_NE(
            boxes.shown().back().text.find("O servidor " + serverText + " não respondeu em 10 s."),
            std::string::npos)
            << boxes.shown().back().text;
        window.reset();
    }
}
#endif

// A failed run ends in the application-wide handler at the button's boundary:
// nothing reaches the application object's last net.
TEST_F(TestButton, FailedRunIsHandledAtTheButton) {
    auto& w = show();
    test::control<QLineEdit>(w, "edServidor")->setText("127.0.0.1/1"); // nothing listens there
    const int before = ui::VordexApplication::netCatches();
    clickTest();
    EXPECT_EQ(ui::VordexApplication::netCatches(), before);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Atenção");
}

} // namespace
} // namespace vordex::app
