// One connection-test run against the private Firebird server that the test
// command starts, with a view that records what the window would show.
#include "conntest/run.h"
#include "db/connection.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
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
    std::vector<Tab> tabsShown;
    std::string labelCon, labelDb;
    bool okEnabled = false, dllFocused = false;
    int blockingCalls = 0;

    void showTab(Tab tab) override { tabsShown.push_back(tab); }
    void focusDllField() override { dllFocused = true; }
    void addLine(const std::string& line) override { lines.push_back(line); }
    void clearLines() override { lines.clear(); }
    void setPanel(Panel p) override { panel = p; }
    void setVersionLabels(const std::string& con, const std::string& db) override {
        labelCon = con;
        labelDb = db;
    }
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
    void SetUp() override {
        if (env("VORDEX_TEST_FB_PORT").empty())
            GTEST_FAIL() << "The private Firebird server is not running: run scripts/test.sh.";
        platform::setProgramDirOverride(dir.path());
        platform::setEnv("VORDEX_ADMIN_PASSWORD", env("VORDEX_TEST_FB_ADMIN_PASSWORD"));
        platform::setEnv("VORDEX_APP_PASSWORD", env("VORDEX_TEST_FB_APP_PASSWORD"));
        data = env("VORDEX_TEST_FB_DATA") + "/";
        server = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT");

        f.edAno = "2024";
        f.edSO = "LINUX";
        f.edServidor = f.edServidorTABDEF = f.edServidorFOTOS = server;
        f.edCaminho = f.edCaminhoTABDEF = f.edCaminhoFOTOS = data;
        f.edCaminhoDLL = env("VORDEX_TEST_FB_CLIENT");
        // What the path codes read: the effective settings file.
        IniFile ini(ini_path());
        ini.writeString("ZOLT", "Ano", "2024");
        ini.writeString("ZOLT", "SO_Servidor", "LINUX");
        ini.writeString("ZOLT", "Servidor", server);
        ini.writeString("ZOLT", "Caminho_Base_Dados", data);
        ini.writeString("ZOLT", "Diretorio_Servidor", data);
        connection.setParams(connectionParams(env("VORDEX_TEST_FB_APP_PASSWORD")));
    }
    void TearDown() override { platform::setProgramDirOverride(""); }

    std::string ini_path() const { return dir.file("ZOLT.INI"); }
    std::string read(const std::string& section, const std::string& key) const {
        return IniFile(ini_path()).readString(section, key, "<missing>");
    }
    bool run(Tab tab) {
        ConnectionTestRun r(f, connection, view, state);
        return r.run(tab);
    }

    test::TempDir dir;
    test::MessageBoxCapture boxes;
    station::StationFields f;
    TFDConnection connection;
    RecordingView view;
    RunState state;
    std::string data, server;
};

TEST_F(ConnTestRun, DataBaseSucceedsAndSetsUpPhotosOnce) {
    ASSERT_TRUE(run(Tab::TabSheet1)); // the client-library tab tests the main base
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
    EXPECT_EQ(view.tabsShown, std::vector<Tab>{Tab::TabSheet3});
    EXPECT_EQ(view.labelCon, " Conectado: LI-V3.0.11.33637 Firebird 3.0 ");
    EXPECT_EQ(view.labelDb, " Base de dados: FireBird 3.0 ");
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
    ASSERT_TRUE(run(Tab::TabSheet2));
    EXPECT_EQ(view.lines[1], server + ":" + data + "ARQ2024/ZOLT2024F.FDB");
    EXPECT_EQ(test::readBytes(ini_path()), before);
}

TEST_F(ConnTestRun, TabdefSuccessRecordsItsVersions) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "ok ");
    ASSERT_TRUE(run(Tab::TabSheet4));
    EXPECT_EQ(view.lines[1], server + ":" + data + "TABDEF/TABDEF.FDB");
    EXPECT_EQ(view.lines[2].rfind("Conexão BASE TABDEF estabelecida em ", 0), 0u);
    EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), "FB30");
    EXPECT_EQ(read("ZOLT", "FB_CLIENT_REQUIRED"), "");
    EXPECT_EQ(state.FsiglaCnxFireBird, "FB30");
    EXPECT_EQ(f.edCaminhoFOTOS, data) << "photos already set up";
    EXPECT_TRUE(boxes.shown().empty());
}

// The server version comes from the account check's answer when the base is on
// the main server's service manager, and is asked with the system's account
// otherwise: shown and recorded alike either way.
TEST_F(ConnTestRun, ServerVersionIsTheSameWhicheverAnswerCarriesIt) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    const std::string otherName = env("VORDEX_TEST_FB_HOST2") + "/" + env("VORDEX_TEST_FB_PORT");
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
        ASSERT_TRUE(r.run(Tab::TabSheet4));
        EXPECT_EQ(view.lines[1], c.tabdefServer + ":" + data + "TABDEF/TABDEF.FDB");
        EXPECT_EQ(view.labelCon, " Conectado: LI-V3.0.11.33637 Firebird 3.0 ");
        EXPECT_EQ(view.labelDb, " Base de dados: FireBird 3.0 ");
        EXPECT_EQ(state.FsiglaCnxFireBird, "FB30");
        EXPECT_EQ(state.FvrsFBClientRequired, "");
        EXPECT_EQ(read("ZOLT", "TABDEF_VERSAO"), "FB30");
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
        EXPECT_FALSE(run(Tab::TabSheet3));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text.rfind(c.message, 0), 0u);
        EXPECT_EQ(view.tabsShown, std::vector<Tab>{Tab::TabSheet1});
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
    EXPECT_TRUE(run(Tab::TabSheet3));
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
    EXPECT_THROW(run(Tab::TabSheet2), EFDException);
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
    EXPECT_THROW(run(Tab::TabSheet4), EFDException);
    EXPECT_EQ(view.lines, std::vector<std::string>{"Aguarde... Verificando Usuário..."});
    EXPECT_FALSE(view.panel.has_value());
}

TEST_F(ConnTestRun, FailedTabdefAsksBeforeKeepingTheServerVersions) {
    IniFile(ini_path()).writeString("ZOLT", "FotosDB", "OK");
    f.edCaminhoTABDEF = data + "missing/"; // the server answers, the base is not there
    struct Case {
        std::string stored; // TABDEF_VERSAO before the run ("<none>": missing)
        std::optional<MsgResult> answer;
        std::string after;
    } cases[] = {
        {"<none>", MsgResult::No, "<missing>"},
        {"", MsgResult::Yes, "FB30"},
        {"FB25", MsgResult::Yes, "FB30"},
        {"FB30", std::nullopt, "FB30"}, // same code: nothing asked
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
        EXPECT_THROW(run(Tab::TabSheet4), EFDException);
        EXPECT_EQ(view.panel, Panel::Failure);
        if (c.answer) {
            ASSERT_EQ(boxes.shown().size(), 1u) << c.stored;
            const auto& q = boxes.shown()[0];
            EXPECT_EQ(q.title, "Atenção");
            EXPECT_EQ(q.icon, MsgIcon::Question);
            EXPECT_EQ(q.buttons, MsgButtons::YesNo);
            EXPECT_EQ(q.defaultButton, MsgResult::No);
            EXPECT_EQ(q.text, tabdefQuestionText("LI-V3.0.11.33637 Firebird 3.0"));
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
    EXPECT_THROW(run(Tab::TabSheet4), EFDException);
    EXPECT_EQ(view.panel, Panel::Failure);
    EXPECT_EQ(f.edServidorFOTOS, "photos-host/3050");
    EXPECT_EQ(f.edCaminhoFOTOS, "/fotos/");
    EXPECT_EQ(read("ZOLT", "FotosDB"), "<missing>");
    EXPECT_FALSE(view.okEnabled);
}

} // namespace
} // namespace vordex::conntest
