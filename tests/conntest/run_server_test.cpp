// One connection-test run against the private Firebird server that the test
// command starts, with a view that records what the window would show.
#include "conntest/run.h"
#include "db/connection.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "support/fbserver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>

namespace vordex::conntest {
namespace {

std::string env(const char* name) {
    auto v = platform::getEnv(name);
    return v ? *v : std::string();
}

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
    void caretToStart() override {}
    void enableOk() override { okEnabled = true; }
    void fieldsChanged() override {}
    void repaint() override {}
    void pumpMessages() override {}
    void runBlocking(const std::function<void()>& work) override {
        ++blockingCalls;
        work();
    }
};

class ConnTestRun : public ::testing::Test {
protected:
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    // A variable of that server ("PORT": VORDEX_TEST_FB_PORT).
    std::string fbEnv(const char* suffix) const { return env((version().prefix + suffix).c_str()); }

    void SetUp() override {
        if (fbEnv("PORT").empty())
            GTEST_FAIL() << "The private Firebird server (" << version().prefix
                         << "*) is not running: run scripts/test.sh.";
        platform::setProgramDirOverride(dir.path());
        platform::setEnv("VORDEX_ADMIN_PASSWORD", fbEnv("ADMIN_PASSWORD"));
        platform::setEnv("VORDEX_APP_PASSWORD", fbEnv("APP_PASSWORD"));
        data = fbEnv("DATA") + "/";
        server = fbEnv("HOST") + "/" + fbEnv("PORT");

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
        connection.setParams(connectionParams(fbEnv("APP_PASSWORD")));
    }
    void TearDown() override { platform::setProgramDirOverride(""); }

    std::string ini_path() const { return dir.file("ZOLT.INI"); }
    std::string read(const std::string& section, const std::string& key) const {
        return IniFile(ini_path()).readString(section, key, "<missing>");
    }
    bool run(Base base) {
        ConnectionTestRun r(f, connection, view, state);
        return r.run(base);
    }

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
    const test::FbVersion& version() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Versions, ConnTestRunEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

TEST_P(ConnTestRunEach, DataBaseSucceedsAndSetsUpPhotosOnce) {
    ASSERT_TRUE(run(Base::Dados));
    const std::string db = server + ":" + data + "ARQ2024/ZOLT2024.FDB";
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
    EXPECT_FALSE(connection.connected());
    EXPECT_GT(view.blockingCalls, 0) << "database work runs through the view";

    // Photos set-up: main server, "BK" folder of the year, written once.
    EXPECT_EQ(f.edServidorFOTOS, server);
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
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "ok ");
    ASSERT_TRUE(run(Base::Tabdef));
    EXPECT_EQ(view.lines[1], server + ":" + data + "TABDEF/TABDEF.FDB");
    EXPECT_EQ(view.lines[2].rfind("Conexão BASE TABDEF estabelecida em ", 0), 0u);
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
        state = {};
        view = {};
        IniFile(ini_path()).writeString("ZOLT", "TABDEF_VERSAO", "FB25");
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

TEST_F(ConnTestRun, ClientLibraryChecksAndDefault) {
    struct Case {
        std::string dll;
        std::string message;
    } cases[] = {
        {dir.file("nothing-here.so"), "Arquivo DLL de Conexão não Encontrado!"},
        {dir.file("GDS32.DLL"), "Arquivo DLL de Conexão Inválido!"},
    };
    test::writeBytes(dir.file("GDS32.DLL"), "x");
    for (const auto& c : cases) {
        RecordingView fresh;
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
    std::filesystem::copy_file(std::filesystem::u8path(env("VORDEX_TEST_FB_CLIENT")),
                               std::filesystem::u8path(installed));
#else
    const std::string installed = env("VORDEX_TEST_FB_CLIENT");
#endif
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
    EXPECT_EQ(defaultClientLibraryPath(), dir.file("libfbclient.so.2"));
#endif
}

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

TEST_F(ConnTestRun, ProvisioningFailureKeepsTheAccountLine) {
    f.edServidor = "127.0.0.1/1";
    EXPECT_THROW(run(Base::Tabdef), EFDException);
    EXPECT_EQ(view.lines, std::vector<std::string>{"Aguarde... Verificando Usuário..."});
    EXPECT_FALSE(view.panel.has_value());
}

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
    for (const auto& c : cases) {
        test::TempDir fresh;
        platform::setProgramDirOverride(fresh.path());
        IniFile ini(fresh.file("ZOLT.INI"));
        ini.writeString("ZOLT", "FotosDB", "OK");
        if (c.stored != "<none>")
            ini.writeString("ZOLT", "TABDEF_VERSAO", c.stored);
        boxes.boxes().shown.clear();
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
            EXPECT_EQ(q.defaultButton, MsgResult::No);
            EXPECT_EQ(q.text, tabdefQuestionText(version().serverVersion));
        } else {
            EXPECT_TRUE(boxes.shown().empty());
        }
        EXPECT_EQ(IniFile(fresh.file("ZOLT.INI")).readString("ZOLT", "TABDEF_VERSAO", "<missing>"),
                  c.after)
            << c.stored;
        boxes.boxes().answers.clear();
    }
}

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
