// One connection-test run against the private Firebird server that the test
// command starts, with a view that records what the window would show.
#include "conntest/bases.h"
#include "conntest/run.h"
#include "db/connection.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "support/fbserver.h"
#include "support/loopback.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>
#include <regex>
#include <thread>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vordex::conntest {
namespace {

// An unset variable reads as empty, so callers can test a missing server setting with empty().
std::string env(const char* name) {
    auto v = platform::getEnv(name);
    return v ? *v : std::string();
}

// A RunView that draws nothing and records each call, so a test can compare what the window would
// show; the fields keep their values across runs until the test replaces the view.
struct RecordingView : RunView {
    std::vector<std::string> lines;
    std::optional<Panel> panel;
    std::vector<Base> basesShown;
    bool clientLibraryShown = false;
    std::optional<RunVersions> versions; // as last shown; nullopt once cleared
    bool okEnabled = false, dllFocused = false;
    int blockingCalls = 0;

    void showBase(Base base) override { basesShown.push_back(base); }
    void showClientLibrary() override { clientLibraryShown = true; }
    void focusDllField() override { dllFocused = true; }
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clearLines() override { lines.clear(); }
    void setPanel(Panel p) override { panel = p; }
    void clearVersions() override { versions.reset(); }
    void showVersions(const RunVersions& v) override { versions = v; }
    // Calls with no effect on the recorded state are accepted and ignored.
    void caretToStart() override {}
    void enableOk() override { okEnabled = true; }
    void fieldsChanged() override {}
    void repaint() override {}
    void pumpMessages() override {}
    // Runs the work inline on the calling thread and counts it, so a test learns whether any
    // database work happened at all: a refused client library leaves the count at zero.
    void runBlocking(const std::function<void()>& work) override {
        ++blockingCalls;
        work();
    }
};

// Each test gets a fresh temporary program folder with its own ZOLT.INI, the passwords and address
// of one private Firebird server, and station fields that point all three bases at that server's
// data folder.
class ConnTestRun : public ::testing::Test {
protected:
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    // A variable of that server ("PORT": VORDEX_TEST_FB_PORT).
    std::string fbEnv(const char* suffix) const { return env((version().prefix + suffix).c_str()); }

    // GTEST_FAIL here ends SetUp with a fatal failure and the test body is not run, so a missing
    // server shows as one clear message instead of connection errors.
    void SetUp() override {
        if (fbEnv("PORT").empty())
            GTEST_FAIL() << "The private Firebird server (" << version().prefix
                         << "*) is not running: run scripts/test.sh.";
        // The code under test reads its settings from the program folder, so pointing that folder
        // here makes it use this test's ZOLT.INI; TearDown clears the override.
        platform::setProgramDirOverride(dir.path());
        platform::setEnv("VORDEX_ADMIN_PASSWORD", fbEnv("ADMIN_PASSWORD"));
        platform::setEnv("VORDEX_APP_PASSWORD", fbEnv("APP_PASSWORD"));
        // The trailing slash matters: the connection text appends the base's folder straight after
        // this path, giving for example data + "ARQ2024/ZOLT2024.FDB".
        data = fbEnv("DATA") + "/";
        server = fbEnv("HOST") + "/" + fbEnv("PORT");

        // Year 2024 and LINUX decide the data file's name and the "/" separator in every expected
        // connection text below.
        f.edAno = "2024";
        f.edSO = "LINUX";
        f.edServidor = f.edServidorTABDEF = f.edServidorFOTOS = server;
        f.edCaminho = f.edCaminhoTABDEF = f.edCaminhoFOTOS = data;
        f.edCaminhoDLL = fbEnv("CLIENT");
        // What the path codes read: the effective settings file.
        IniFile ini(ini_path());
        ini.writeString("ZOLT", "Ano", "2024");
        ini.writeString("ZOLT", "SO_Servidor", "LINUX");
        ini.writeString("ZOLT", "Servidor", server);
        ini.writeString("ZOLT", "Caminho_Base_Dados", data);
        ini.writeString("ZOLT", "Diretorio_Servidor", data);
        // The connection carries the application account's password for every run of this fixture.
        connection.setParams(connectionParams(fbEnv("APP_PASSWORD")));
    }
    void TearDown() override { platform::setProgramDirOverride(""); }

    std::string ini_path() const { return dir.file("ZOLT.INI"); }
    // "<missing>" as the default tells an absent key apart from one written empty, which several
    // checks depend on.
    std::string read(const std::string& section, const std::string& key) const {
        return IniFile(ini_path()).readString(section, key, "<missing>");
    }
    // A new ConnectionTestRun per call, but f, connection, view and state are the fixture's, so
    // their changes carry into the next call unless a test resets them.
    bool run(Base base) {
        ConnectionTestRun r(f, connection, view, state);
        return r.run(base);
    }

    // dir is declared first, so the folder exists before the other members and is destroyed last;
    // boxes collects the message boxes a run would show and hands out queued answers to its
    // questions.
    test::TempDir dir;
    test::MessageBoxCapture boxes;
    station::StationFields f;
    TFDConnection connection;
    RecordingView view;
    RunState state;
    std::string data, server;
};

// The tests whose outcome depends on the server's version, on each version.
class ConnTestRunEach : public ConnTestRun, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    // Each parameter is one server version; fbEnv then reads that version's variables.
    const test::FbVersion& version() const override { return GetParam(); }
};

// One instance per entry of fbVersions, each named by FbVersionName.
INSTANTIATE_TEST_SUITE_P(Versions, ConnTestRunEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

// FotosDB is absent at start, so this data-base run also performs the photos set-up.
TEST_P(ConnTestRunEach, DataBaseSucceedsAndSetsUpPhotosOnce) {
    ASSERT_TRUE(run(Base::Dados));
    const std::string db = server + ":" + data + "ARQ2024/ZOLT2024.FDB";
    // Five lines: a heading, the connection text, the timing line, a second heading and the same
    // text again; the regex allows only two-digit seconds from 00 to 59.
    ASSERT_EQ(view.lines.size(), 5u);
    EXPECT_EQ(view.lines[0], "String de Conexão:");
    EXPECT_EQ(view.lines[1], db);
    EXPECT_TRUE(std::regex_match(
        view.lines[2], std::regex("Conexão BASE ZOLT estabelecida em [0-5][0-9] segundos\\.")))
        << view.lines[2];
    EXPECT_EQ(view.lines[3], "Conectado em: ");
    EXPECT_EQ(view.lines[4], db);
    EXPECT_EQ(view.panel, Panel::Success);
    EXPECT_TRUE(view.okEnabled);
    EXPECT_EQ(view.basesShown, std::vector<Base>{Base::Dados});
    EXPECT_FALSE(view.clientLibraryShown);
    ASSERT_TRUE(view.versions);
    EXPECT_EQ(view.versions->server, version().serverVersion);
    EXPECT_EQ(view.versions->serverCode, version().acronym);
    EXPECT_EQ(view.versions->clientRequired, "");
    EXPECT_EQ(view.versions->structure, version().desc);
    EXPECT_EQ(view.versions->ods, version().ods);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown().front().text;
    // The run closes the connection it opened, and its database work went through runBlocking.
    EXPECT_FALSE(connection.connected());
    EXPECT_GT(view.blockingCalls, 0) << "database work runs through the view";

    // Photos set-up: main server, "BK" folder of the year, written once.
    EXPECT_EQ(f.edServidorFOTOS, server);
    // The set-up points the photos base at the main server and the year's data folder, file
    // ZOLT2024F.FDB, records both in the settings with FotosDB set to OK, and writes the two
    // terminal-services keys as N.
    EXPECT_EQ(f.edCaminhoFOTOS, data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_EQ(read("ZOLT", "FotosDB"), "OK");
    EXPECT_EQ(read("ZOLT", "Caminho_Base_Fotos"), f.edCaminhoFOTOS);
    EXPECT_EQ(read("ZOLT", "ServidorFOTOS"), server);
    EXPECT_EQ(read("ZOLT_CIDADES", "Caminho_Base_Fotos"), "");
    EXPECT_EQ(read("ZOLT", "TERMINAL_SERVICES"), "N");
    EXPECT_EQ(read("ZOLT", "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES"), "N");
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), "<missing>") << "only a TABDEF test writes it";

    // The photos base now named by its file; no settings change on the next run.
    const std::string before = test::readBytes(ini_path());
    ASSERT_TRUE(run(Base::Fotos));
    EXPECT_EQ(view.lines[1], server + ":" + data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_EQ(test::readBytes(ini_path()), before);
}

TEST_P(ConnTestRunEach, TabdefSuccessRecordsItsVersions) {
    // A lower-case value with a trailing blank still counts as done: the photos path stays the
    // plain data folder afterwards.
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "ok ");
    ASSERT_TRUE(run(Base::Tabdef));
    EXPECT_EQ(view.lines[1], server + ":" + data + "TABDEF/TABDEF.FDB");
    EXPECT_EQ(view.lines[2].rfind("Conexão BASE TABDEF estabelecida em ", 0), 0u);
    // A successful TABDEF run records the server's version code and an empty required client, and
    // keeps the code in the run state.
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), version().acronym);
    EXPECT_EQ(read("ZOLT", "FB_CLIENT_REQUIRED"), "");
    EXPECT_EQ(state.FsiglaCnxFireBird, version().acronym);
    EXPECT_EQ(f.edCaminhoFOTOS, data) << "photos already set up";
    EXPECT_TRUE(boxes.shown().empty());
}

// The server version comes from the account check's answer when the base is on
// the main server's service manager, and is asked with the system's account
// otherwise: shown and recorded alike either way.
TEST_P(ConnTestRunEach, ServerVersionIsTheSameWhicheverAnswerCarriesIt) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    // A second host name on the same port, so the TABDEF base reaches the same server under a name
    // that differs from the main server's.
    const std::string otherName = fbEnv("HOST2") + "/" + fbEnv("PORT");
    struct Case {
        const char* what;
        std::string tabdefServer;
        bool provision;
    };
    for (const Case& c : {Case{"on the main server", server, true},
                          Case{"on another name of that server", otherName, true},
                          Case{"without the account check", server, false}}) {
        SCOPED_TRACE(c.what);
        f.edServidorTABDEF = c.tabdefServer;
        // State and view are reset and TABDEF_VERSAO set to FB25 before each case, so each case
        // must itself write the current code over it.
        state = {};
        view = {};
        IniFile(ini_path()).writeString("ZOLT", "TABDEF_VERSAO", "FB25");
        // The first option turns the account check on or off per case; the TABDEF_VERSAO check
        // below shows these runs also record the versions.
        ConnectionTestRun r(f, connection, view, state, RunOptions{c.provision, true});
        ASSERT_TRUE(r.run(Base::Tabdef));
        EXPECT_EQ(view.lines[1], c.tabdefServer + ":" + data + "TABDEF/TABDEF.FDB");
        ASSERT_TRUE(view.versions);
        EXPECT_EQ(view.versions->server, version().serverVersion);
        EXPECT_EQ(view.versions->structure, version().desc);
        EXPECT_EQ(view.versions->ods, version().ods);
        EXPECT_EQ(state.FsiglaCnxFireBird, version().acronym);
        EXPECT_EQ(state.FvrsFBClientRequired, "");
        EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), version().acronym);
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_FALSE(connection.connected());
    }
}

// Both refusals happen before any database work: one box, the client-library view shown with its
// field focused, no lines, no base shown and no blocking call.
TEST_F(ConnTestRun, ClientLibraryChecksAndDefault) {
    struct Case {
        std::string dll;
        std::string message;
    } cases[] = {
        {dir.file("nothing-here.so"), "Arquivo DLL de Conexão não Encontrado!"},
        {dir.file("GDS32.DLL"), "Arquivo DLL de Conexão Inválido!"},
    };
    // The GDS32.DLL case needs a real file, so its refusal comes from the name and not from the
    // file being absent.
    test::writeBytes(dir.file("GDS32.DLL"), "x");
    for (const auto& c : cases) {
        RecordingView fresh;
        // Assigning a fresh view clears everything the previous case recorded.
        view = fresh;
        boxes.boxes().shown.clear();
        f.edCaminhoDLL = c.dll;
        EXPECT_FALSE(run(Base::Dados));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(c.message, 0), 0u);
        EXPECT_TRUE(view.basesShown.empty());
        EXPECT_TRUE(view.clientLibraryShown);
        EXPECT_TRUE(view.dllFocused);
        EXPECT_TRUE(view.lines.empty());
        EXPECT_EQ(view.blockingCalls, 0);
    }
    // A blank field stands for the installed client (on Windows the one beside
    // the program); blank share paths take the server paths.
#ifdef _WIN32
    const std::string installed = dir.file("fbclient.dll");
    // On Windows the installed client is the one beside the program, so the test's client is
    // copied there as fbclient.dll.
    std::filesystem::copy_file(std::filesystem::u8path(env("VORDEX_TEST_FB_CLIENT")),
                               std::filesystem::u8path(installed));
#else
    // Elsewhere the installed client is the test server's own client library.
    const std::string installed = env("VORDEX_TEST_FB_CLIENT");
#endif
    // Fields of blanks count as blank: the run replaces the DLL path with the installed client and
    // the TABDEF share with the TABDEF server path.
    f.edCaminhoDLL = "  ";
    f.edDiretorioTABDEF = " ";
    view = RecordingView();
    boxes.boxes().shown.clear();
    EXPECT_TRUE(run(Base::Dados));
    EXPECT_EQ(f.edCaminhoDLL, installed);
    EXPECT_EQ(f.edDiretorioTABDEF, f.edCaminhoTABDEF);
#ifndef _WIN32
    // A client library beside the program comes first.
    test::writeBytes(dir.file("libfbclient.so.2"), "x");
    // A libfbclient.so.2 in the program folder takes precedence over the installed client when the
    // default path is chosen.
    EXPECT_EQ(defaultClientLibraryPath(), dir.file("libfbclient.so.2"));
#endif
}

// With FotosDB already OK no set-up runs, so only the photos connection is tried; the run paints
// five lines and the failure panel, then the error propagates out of run.
TEST_F(ConnTestRun, UnreachableServerPaintsTheFailure) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    f.edServidorFOTOS = "127.0.0.1/1"; // nothing listens there
    EXPECT_THROW(run(Base::Fotos), EFDException);
    ASSERT_EQ(view.lines.size(), 5u);
    EXPECT_EQ(view.lines[2], "Conexão BASE FOTOS Falhou.");
    EXPECT_EQ(view.lines[3], "Não conseguiu conectar em: ");
    EXPECT_EQ(view.lines[4], "127.0.0.1/1:" + data + "FOTOS/ZOLTFOTOS.FDB");
    EXPECT_EQ(view.panel, Panel::Failure);
    EXPECT_FALSE(view.okEnabled);
    EXPECT_TRUE(boxes.shown().empty());
}

// The TABDEF run first checks the account on the main server; that failure leaves only the waiting
// line and never sets the panel.
TEST_F(ConnTestRun, ProvisioningFailureKeepsTheAccountLine) {
    f.edServidor = "127.0.0.1/1";
    EXPECT_THROW(run(Base::Tabdef), EFDException);
    EXPECT_EQ(view.lines, std::vector<std::string>{"Aguarde... Verificando Usuário..."});
    EXPECT_FALSE(view.panel.has_value());
}

// The server answers but the TABDEF file is absent, so the run fails after learning the server's
// version, and may ask whether to keep it.
TEST_P(ConnTestRunEach, FailedTabdefAsksBeforeKeepingTheServerVersions) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    f.edCaminhoTABDEF = data + "missing/"; // the server answers, the base is not there
    const std::string code = version().acronym;
    struct Case {
        std::string stored; // TABDEF_VERSAO before the run ("<none>": missing)
        std::optional<MsgResult> answer;
        std::string after;
    } cases[] = {
        {"<none>", MsgResult::No, "<missing>"},
        {"", MsgResult::Yes, code},
        {"FB25", MsgResult::Yes, code},
        {code, std::nullopt, code}, // same code: nothing asked
    };
    // Each case uses its own program folder and ZOLT.INI, so a code written by one case cannot
    // change what the next finds; a question is expected exactly when the stored code differs from
    // the server's, a missing key included.
    for (const auto& c : cases) {
        test::TempDir fresh;
        platform::setProgramDirOverride(fresh.path());
        IniFile ini(fresh.file("ZOLT.INI"));
        ini.writeString("ZOLT", "FotosDB", "OK");
        if (c.stored != "<none>")
            ini.writeString("ZOLT", "TABDEF_VERSAO", c.stored);
        boxes.boxes().shown.clear();
        // Only the cases that expect a question queue an answer for it.
        if (c.answer)
            boxes.boxes().answers.push_back(*c.answer);
        EXPECT_THROW(run(Base::Tabdef), EFDException);
        EXPECT_EQ(view.panel, Panel::Failure);
        if (c.answer) {
            ASSERT_EQ(boxes.shown().size(), 1u) << c.stored;
            const auto& q = boxes.shown()[0];
            EXPECT_EQ(q.title, "Atenção");
            EXPECT_EQ(q.icon, MsgIcon::Question);
            EXPECT_EQ(q.buttons, MsgButtons::YesNo);
            // No is the default button; only a Yes answer writes the server's code.
            EXPECT_EQ(q.defaultButton, MsgResult::No);
            EXPECT_EQ(q.text, tabdefQuestionText(version().serverVersion));
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
        EXPECT_EQ(IniFile(fresh.file("ZOLT.INI")).readString("ZOLT", "TABDEF_VERSAO", "<missing>"),
                  c.after)
            << c.stored;
        // Clearing leftover answers keeps one case's answer from being used by the next.
        boxes.boxes().answers.clear();
    }
}

// A failed set-up changes neither the photos fields nor FotosDB, and the OK button stays disabled.
TEST_F(ConnTestRun, FailedPhotosSetUpKeepsThePhotosFields) {
    // The TABDEF base has no PARAMPATRI: the set-up's query fails.
    f.edServidorFOTOS = "photos-host/3050";
    f.edCaminhoFOTOS = "/fotos/";
    EXPECT_THROW(run(Base::Tabdef), EFDException);
    EXPECT_EQ(view.panel, Panel::Failure);
    EXPECT_EQ(f.edServidorFOTOS, "photos-host/3050");
    EXPECT_EQ(f.edCaminhoFOTOS, "/fotos/");
    EXPECT_EQ(read("ZOLT", "FotosDB"), "<missing>");
    EXPECT_FALSE(view.okEnabled);
}

} // namespace
} // namespace vordex::conntest

namespace vordex::conntest {
namespace {

// The bases of one station tested at once (testBases), against the private server.
class TestBases : public ConnTestRunEach {
protected:
    // Runs testBases on the fixture's fields with the application password; testBases takes no
    // view or state, and each outcome carries its own lines and boxes.
    std::vector<BaseOutcome> testAll(RunOptions options,
                                     std::vector<Base> bases = {Base::Dados, Base::Tabdef,
                                                                Base::Fotos}) {
        return testBases(f, bases, connectionParams(fbEnv("APP_PASSWORD")), options);
    }
};

INSTANTIATE_TEST_SUITE_P(Versions, TestBases, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

// Three orders, each with and without the account check; outcomes come back in the order asked,
// each with five lines headed by its own base label.
TEST_P(TestBases, EachBaseWholeInTheOrderAsked) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    const std::vector<std::vector<Base>> orders = {
        {Base::Dados, Base::Tabdef, Base::Fotos},
        {Base::Fotos, Base::Tabdef, Base::Dados},
        {Base::Tabdef},
    };
    for (const auto& order : orders) {
        for (const bool provision : {true, false}) {
            SCOPED_TRACE(::testing::Message()
                         << order.size() << " bases, first " << baseLabel(order[0])
                         << ", provision " << provision);
            // With the second option false, the final check shows nothing was written to
            // TABDEF_VERSAO across all six runs.
            const auto outcomes = testAll({provision, false}, order);
            ASSERT_EQ(outcomes.size(), order.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                const BaseOutcome& o = outcomes[i];
                SCOPED_TRACE(baseLabel(order[i]));
                EXPECT_EQ(o.base, order[i]);
                EXPECT_TRUE(o.ok);
                EXPECT_FALSE(o.failure);
                EXPECT_EQ(o.step, Step::Connection);
                // connectionTextOf gives the same text the run shows, so database and lines[1]
                // must both agree with it.
                EXPECT_EQ(o.database, connectionTextOf(order[i], f));
                EXPECT_EQ(o.versions.server, version().serverVersion);
                EXPECT_EQ(o.versions.structure, version().desc);
                EXPECT_EQ(o.versions.ods, version().ods);
                EXPECT_EQ(o.serverCode, version().acronym);
                ASSERT_EQ(o.lines.size(), 5u);
                EXPECT_EQ(o.lines[1], o.database);
                EXPECT_EQ(o.lines[2].rfind("Conexão " + baseLabel(order[i]) + " estabelecida", 0),
                          0u);
                EXPECT_TRUE(o.boxes.empty());
            }
        }
    }
    // Boxes go into each outcome, not to the fixture's capture, which stays empty.
    EXPECT_TRUE(boxes.shown().empty()) << "each run keeps its own boxes";
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), "<missing>") << "nothing recorded";
}

// Only the TABDEF path is broken, so Dados and Fotos must still succeed fully beside its failure.
TEST_P(TestBases, OneFailingBaseCutsNoOtherShort) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    f.edCaminhoTABDEF = data + "missing/"; // the server answers, the base is not there
    const auto outcomes = testAll({true, true});
    ASSERT_EQ(outcomes.size(), 3u);
    for (const BaseOutcome& o : {outcomes[0], outcomes[2]}) {
        SCOPED_TRACE(baseLabel(o.base));
        EXPECT_TRUE(o.ok);
        EXPECT_EQ(o.versions.server, version().serverVersion);
        EXPECT_EQ(o.versions.structure, version().desc);
        EXPECT_EQ(o.lines.size(), 5u);
    }
    const BaseOutcome& failed = outcomes[1];
    EXPECT_FALSE(failed.ok);
    ASSERT_TRUE(failed.failure);
    // failure holds the thrown exception, rethrown here to check its type.
    EXPECT_THROW(std::rethrow_exception(failed.failure), EFDException);
    EXPECT_EQ(failed.step, Step::Connection);
    EXPECT_EQ(failed.database, server + ":" + data + "missing/TABDEF/TABDEF.FDB");
    ASSERT_EQ(failed.lines.size(), 5u);
    EXPECT_EQ(failed.lines[2], "Conexão BASE TABDEF Falhou.");
    // A failed base reports no server version.
    EXPECT_EQ(failed.versions.server, "");
    // The failed TABDEF asks whether to keep the server's version; nobody
    // answers, so nothing is recorded.
    ASSERT_EQ(failed.boxes.size(), 1u);
    EXPECT_EQ(failed.boxes[0].icon, MsgIcon::Question);
    // The question stays unanswered inside the outcome, so TABDEF_VERSAO is not written even with
    // recording on.
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), "<missing>");
    EXPECT_TRUE(boxes.shown().empty());
}

// The account step runs first and once: when it fails, every base reports
// that one failure, even a base whose own server would answer.
TEST_P(TestBases, AccountStepOnceForAllBases) {
    // Only the main server is unreachable; the other bases' servers would answer.
    f.edServidor = "127.0.0.1/1"; // the main server: nothing listens there
    const auto outcomes = testAll({true, false});
    ASSERT_EQ(outcomes.size(), 3u);
    for (const BaseOutcome& o : outcomes) {
        SCOPED_TRACE(baseLabel(o.base));
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.step, Step::Account);
        // Equal exception pointers show all three outcomes share the one failure captured by the
        // single account step.
        EXPECT_EQ(o.failure, outcomes[0].failure) << "one account step";
        // The account step fails before any connection text is made, so database stays empty.
        EXPECT_EQ(o.database, "");
        EXPECT_EQ(o.lines, std::vector<std::string>{"Aguarde... Verificando Usuário..."});
    }
    ASSERT_TRUE(outcomes[0].failure);
    EXPECT_THROW(std::rethrow_exception(outcomes[0].failure), EFDException);
}

// A missing client file stops each base at the client-library step with no exception, and each
// outcome carries its own not-found box.
TEST_P(TestBases, RefusedClientLibraryGivesEachBaseItsBox) {
    f.edCaminhoDLL = dir.file("missing-client.so");
    const auto outcomes = testAll({true, false});
    ASSERT_EQ(outcomes.size(), 3u);
    for (const BaseOutcome& o : outcomes) {
        SCOPED_TRACE(baseLabel(o.base));
        EXPECT_FALSE(o.ok);
        EXPECT_FALSE(o.failure);
        EXPECT_EQ(o.step, Step::ClientLibrary);
        ASSERT_EQ(o.boxes.size(), 1u);
        EXPECT_EQ(o.boxes[0].text, dllNotFoundText(f.edCaminhoDLL));
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// The photos set-up of the data base names the photos base anew, so a run
// that records it tests the photos base after it, by its new name.
TEST_P(TestBases, PhotosSetUpComesBeforeThePhotosBase) {
    // FotosDB is unset, so the Dados run performs the set-up; the Fotos outcome, third in the
    // order, then already uses the new path.
    const auto outcomes = testAll({true, true});
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0].ok);
    EXPECT_EQ(f.edCaminhoFOTOS, data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_EQ(outcomes[2].database, server + ":" + data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_EQ(read("ZOLT", "FotosDB"), "OK");
    // With recording on, the TABDEF run writes its version code.
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), version().acronym);
}

TEST_P(TestBases, RecordsTheTabdefVersionsOnce) {
    // FotosDB is OK, so no set-up runs and the photos path stays the data folder.
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    const auto outcomes = testAll({true, true});
    for (const BaseOutcome& o : outcomes)
        EXPECT_TRUE(o.ok) << baseLabel(o.base);
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), version().acronym);
    EXPECT_EQ(read("ZOLT", "FB_CLIENT_REQUIRED"), "");
    EXPECT_EQ(f.edCaminhoFOTOS, data) << "photos already set up";
}

#ifndef _WIN32
// A port that takes connections and holds each one that sent something until
// `count` such connections are open at once; it then closes them, and every
// later one as soon as it speaks. It keeps the most that were held at once.
class GateServer {
public:
    // The body runs after every member is initialized, so the listener and the stop pipe both
    // exist before the thread starts polling them.
    explicit GateServer(int count) : count_(count) {
        if (::pipe2(stop_, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make the gate");
        thread_ = std::thread([this] { serve(); });
    }
    ~GateServer() {
        // One byte makes the stop pipe readable and wakes poll; the write's result is ignored.
        [[maybe_unused]] auto n = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    GateServer(const GateServer&) = delete;
    GateServer& operator=(const GateServer&) = delete;

    std::uint16_t port() const { return listener_.port(); }
    // Atomic because the test reads it while serve may still be updating it.
    int mostAtOnce() const { return most_.load(); }

private:
    struct Peer {
        int fd;
        bool spoke;
    };

    // fds keeps a fixed layout per pass: 0 the stop pipe, 1 the listener, 2 onward the peers in
    // vector order; so peers must not change between building fds and reading revents, and new
    // connections are added only after the peer loop.
    void serve() {
        std::vector<Peer> peers;
        bool open = false;
        for (;;) {
            std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listener_.fd(), POLLIN, 0}};
            for (const Peer& p : peers)
                fds.push_back({p.fd, POLLIN, 0});
            // A failed poll, such as one interrupted by a signal, just starts a new pass.
            if (::poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents)
                break;
            for (std::size_t i = 0; i < peers.size(); ++i) {
                if (!fds[i + 2].revents)
                    continue;
                char buf[4096];
                // Data marks the peer as having spoken and is discarded; end of stream or an error
                // closes it, and the -1 marks it for removal.
                if (::recv(peers[i].fd, buf, sizeof buf, 0) > 0) {
                    peers[i].spoke = true;
                } else {
                    ::close(peers[i].fd);
                    peers[i].fd = -1;
                }
            }
            std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
            // Only peers that spoke count as held; one that connected but sent nothing does not.
            const int held = static_cast<int>(
                std::count_if(peers.begin(), peers.end(), [](const Peer& p) { return p.spoke; }));
            most_ = std::max(most_.load(), held);
            // The gate latches open: once count_ peers were held together, every speaking peer is
            // closed in this and every later pass. With count 3, the third peer to speak gives
            // held 3, most_ 3, and all three closed at once.
            open = open || held >= count_;
            if (open) {
                for (Peer& p : peers)
                    if (p.spoke) {
                        ::close(p.fd);
                        p.fd = -1;
                    }
                std::erase_if(peers, [](const Peer& p) { return p.fd < 0; });
            }
            // The listener's event was captured by this pass's poll, so a new peer joins after the
            // removals and is polled from the next pass.
            if (fds[1].revents) {
                const int fd = ::accept4(listener_.fd(), nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0)
                    peers.push_back({fd, false});
            }
        }
        // On stop every remaining connection is closed.
        for (const Peer& p : peers)
            ::close(p.fd);
    }

    int count_;
    // Opened as a member, before the thread starts, so port() is valid right after construction.
    test::LoopbackPort listener_{true};
    int stop_[2] = {-1, -1};
    std::atomic<int> most_{0};
    std::thread thread_;
};

// The bases wait on their servers at the same time: a server that answers
// none of them until all three have asked sees the three at once.
TEST_F(ConnTestRun, BasesWaitOnTheirServersSideBySide) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    // No account check, so only the three connection attempts reach the gate; it holds each until
    // all three have spoken, so reaching 3 needs all three attempts under way at once.
    GateServer gate(3);
    f.edServidor = f.edServidorTABDEF = f.edServidorFOTOS =
        "127.0.0.1/" + std::to_string(gate.port());
    const auto outcomes = testBases(f, {Base::Dados, Base::Tabdef, Base::Fotos},
                                    connectionParams(fbEnv("APP_PASSWORD")), {false, false});
    EXPECT_EQ(gate.mostAtOnce(), 3);
    ASSERT_EQ(outcomes.size(), 3u);
    for (const BaseOutcome& o : outcomes) {
        SCOPED_TRACE(baseLabel(o.base));
        // The gate never speaks Firebird's protocol, so every base fails at the connection step
        // with a captured exception.
        EXPECT_FALSE(o.ok);
        EXPECT_TRUE(o.failure);
        EXPECT_EQ(o.step, Step::Connection);
        EXPECT_EQ(o.database, connectionTextOf(o.base, f));
    }
}
#endif

} // namespace
} // namespace vordex::conntest
