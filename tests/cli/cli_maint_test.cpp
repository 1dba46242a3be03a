// The maintenance commands against the private Firebird server: each test
// works on a base of its own (a copy of the model base with a table of rows)
// in a folder with a blank and an apostrophe in its name. The restore's fault
// tests end it in the middle (Ctrl-C, a full disk, a server that stops) and
// check that the old base still opens with all its rows. Under Wine the
// server is the Linux host: its files are named to it by their Linux paths.
#include "programfolder.h"

#include "db/connection.h"
#include "support/fbserver.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include "support/ownfbserver.h"

#include <sys/mount.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#endif

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

namespace vordex::cli {
namespace {

namespace fs = std::filesystem;

std::string env(const std::string& name) {
    auto v = platform::getEnv(name);
    return v ? *v : std::string();
}

class MaintCli : public ::testing::Test {
protected:
    // The variables of the private server of the test.
    virtual std::string serverPrefix() const { return "VORDEX_TEST_FB_"; }
    std::string serverVar(const std::string& name) const { return env(serverPrefix() + name); }

    void SetUp() override {
        if (serverVar("PORT").empty())
            GTEST_FAIL() << "The private Firebird server is not running: run scripts/test.sh.";
        admin = serverVar("ADMIN_PASSWORD");
        year = serverVar("YEAR");
        useServer(host() + "/" + serverVar("PORT"), admin);
        data = s.dir.path() + "dados d'teste/";
        folder = data + "ARQ" + year + "/";
        base = folder + "ZOLT" + year + ".FDB";
        ASSERT_TRUE(platform::forceDirs(folder));
        s.set("Ano", year);
        s.set("SO_Servidor", "LINUX");
        s.set("Caminho_Base_Dados", test::serverPath(data));
        s.set("DLL", serverVar("CLIENT"));
        s.set("TERMINAL_SERVICES", "N");
        makeBase();
        serverBase = test::serverPath(base);
    }

    // The server's address in the station's settings: the loopback address
    // that the tool takes for this machine.
    virtual std::string host() const { return serverVar("HOST"); }

    // The test's base: the model base with table T.
    virtual void makeBase() {
        ASSERT_TRUE(platform::copyFileNoOverwrite(serverVar("DB_MODELO"), base));
        fillRows(base, kRows, 40);
    }

    void useServer(const std::string& text, const std::string& password) {
        server = text;
        s.set("Servidor", server);
        s.passwords(serverVar("APP_PASSWORD"), password);
    }

    std::unique_ptr<TFDConnection> connect(const std::string& path) const {
        auto c = std::make_unique<TFDConnection>();
        c->setParams({"DriverID=FB", "Database=" + server + ":" + test::serverPath(path),
                      "User_Name=SYSDBA", "Password=" + admin, "CharacterSet=UTF8",
                      "SQLDialect=3"});
        c->setVendorLib(serverVar("CLIENT"));
        return c;
    }

    // Table T with `rows` rows of `width` random characters (random, so that
    // record compression keeps the base's size).
    void fillRows(const std::string& path, int rows, int width) const {
        auto c = connect(path);
        c->execSQL("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(400))");
        c->execSQL("CREATE INDEX T_S ON T (S)");
        c->execSQL("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " +
                   std::to_string(rows) +
                   ") DO BEGIN INSERT INTO T VALUES (:I, LEFT(UUID_TO_CHAR(GEN_UUID()) || "
                   "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                   "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                   "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                   "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                   "UUID_TO_CHAR(GEN_UUID()), " +
                   std::to_string(width) + ")); I = I + 1; END END");
        c->close();
    }

    // The rows of T in the base at `path`; raises when it does not open.
    long rowsOf(const std::string& path) const {
        auto c = connect(path);
        TFDQuery q(c.get());
        q.setSQL("SELECT COUNT(*) AS N FROM T");
        q.open();
        const long n = std::stol(q.fieldByName("N"));
        q.close();
        c->close();
        return n;
    }

    // Files of the base's folder whose names hold `part`.
    std::vector<std::string> filesWith(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(part) != std::string::npos)
                out.push_back(e.path().string());
        return out;
    }

    test::Output run(std::vector<std::string> args) const {
        const auto r = s.run(std::move(args));
        EXPECT_EQ(r.out.find(admin), std::string::npos);
        EXPECT_EQ(r.err.find(admin), std::string::npos);
        return r;
    }

    // A backup of the base, as the server names it.
    std::string backupOfBase() const {
        const std::string file = s.dir.path() + "cópia d'base.fbk";
        const auto r = run({"backup", "--json", test::serverPath(file)});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(platform::fileExists(file)) << file;
        return test::serverPath(file);
    }

    // The old base opens with all its rows, and no new file is left beside it.
    void expectBaseWhole(long rows) const {
        EXPECT_EQ(rowsOf(base), rows);
        EXPECT_TRUE(filesWith(".tmp-").empty());
        EXPECT_TRUE(filesWith(".antes-").empty());
    }

    // A script with two failed statements, with and without one transaction.
    void scriptReportsEachFailedStatementByItsNumber() {
        const std::string script = s.dir.path() + "ajuste d'base.sql";
        test::writeBytes(script, "INSERT INTO T VALUES (-1, 'um');\n"
                                 "INSERT INTO TABELA_QUE_NAO_EXISTE VALUES (1);\n"
                                 "INSERT INTO T VALUES (-2, 'dois');\n"
                                 "INSERT INTO T VALUES (-1, 'repetido');\n");
        struct Case {
            bool transaction;
            long rowsAfter;
        };
        for (const Case c : {Case{false, kRows + 2}, Case{true, kRows}}) {
            SCOPED_TRACE(c.transaction);
            auto clean = connect(base);
            clean->execSQL("DELETE FROM T WHERE ID < 0");
            clean->close();
            std::vector<std::string> args{"script", "--json", script};
            if (c.transaction)
                args.push_back("--transaction");
            const auto r = run(args);
            EXPECT_EQ(r.status, 1) << r.out << r.err;
            const auto j = r.json();
            const auto failures = j["details"]["failures"];
            ASSERT_EQ(failures.size(), 2u) << r.out;
            EXPECT_EQ(failures[0]["statement"], 2);
            EXPECT_NE(failures[0]["message"].get<std::string>().find("TABELA_QUE_NAO_EXISTE"),
                      std::string::npos);
            EXPECT_EQ(failures[1]["statement"], 4);
            EXPECT_NE(failures[1]["message"].get<std::string>().find("PRIMARY"), std::string::npos)
                << failures[1];
            EXPECT_EQ(j["details"]["statements"], 4);
            // Without a transaction the good statements stay; with one, none.
            EXPECT_EQ(rowsOf(base), c.rowsAfter);
        }
        const auto t = run({"script", "--transaction", script});
        EXPECT_EQ(t.status, 1);
        EXPECT_NE(t.out.find("Comando 2: "), std::string::npos) << t.out;
        test::writeBytes(script,
                         "UPDATE T SET S = 'x' WHERE ID = -2;\nDELETE FROM T WHERE ID < 0;\n");
        const auto ok = run({"script", "--json", script});
        EXPECT_EQ(ok.status, 0) << ok.out << ok.err;
        EXPECT_EQ(rowsOf(base), kRows);
    }

    static constexpr int kRows = 300;
    test::CliStation s;
    std::string admin, year, server, data, folder, base;
    std::string serverBase; // the base as the server names it
};

TEST_F(MaintCli, BackupAndRestoreKeepTheOldBaseUnderANameOfItsOwn) {
    const std::string file = backupOfBase();
    // Rows added after the backup: the restore takes them away, the kept base has them.
    auto c = connect(base);
    c->execSQL("INSERT INTO T VALUES (-1, 'depois do backup')");
    c->close();

    const auto r = run({"restore", "--json", file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto j = r.json();
    EXPECT_EQ(j["command"], "restore");
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["error"], nullptr);
    const std::string kept = j["details"]["kept"];
    EXPECT_EQ(kept.rfind(serverBase + ".antes-", 0), 0u) << kept;
    EXPECT_EQ(rowsOf(base), kRows);
    EXPECT_EQ(rowsOf(kept), kRows + 1);
    EXPECT_TRUE(filesWith(".tmp-").empty());

    // In text: the kept file named, for the technician to remove.
    const auto t = run({"restore", file});
    ASSERT_EQ(t.status, 0) << t.out << t.err;
    EXPECT_NE(t.out.find("Restauração concluída."), std::string::npos) << t.out;
    EXPECT_NE(t.out.find("A base anterior foi guardada em " + serverBase + ".antes-"),
              std::string::npos)
        << t.out;
    EXPECT_EQ(filesWith(".antes-").size(), 2u);
}

TEST_F(MaintCli, SweepAnalyzeAndProcessesOfAFreeBase) {
    const auto sweep = run({"sweep", "--json"});
    EXPECT_EQ(sweep.status, 0) << sweep.out << sweep.err;
    EXPECT_EQ(sweep.json()["summary"], "Limpeza (sweep) concluída.");

    const auto analyze = run({"analyze", "--json"});
    ASSERT_EQ(analyze.status, 0) << analyze.out << analyze.err;
    // The primary key and T_S, and whatever the model base holds.
    EXPECT_GE(analyze.json()["details"]["indexes"].get<int>(), 2);

    const auto processes = run({"processes", "--json"});
    ASSERT_EQ(processes.status, 0) << processes.out << processes.err;
    EXPECT_TRUE(processes.json()["attachments"].empty()) << processes.out;
    EXPECT_EQ(rowsOf(base), kRows);
}

TEST_F(MaintCli, AnotherAttachmentIsNamedAndHoldsOffARestore) {
#ifdef _WIN32
    GTEST_SKIP() << "Under Wine against the Linux test server the list of attachments comes "
                    "back empty; not yet explained.";
#endif
    const std::string file = backupOfBase();
    auto other = connect(base);
    other->open();

    const auto processes = run({"processes", "--json"});
    ASSERT_EQ(processes.status, 0) << processes.out << processes.err;
    const auto list = processes.json()["attachments"];
    ASSERT_EQ(list.size(), 1u) << processes.out;
    EXPECT_EQ(list[0]["user"], "SYSDBA");
    EXPECT_NE(list[0]["process"].get<std::string>().find("test_cli_maint"), std::string::npos)
        << list;
    EXPECT_NE(list[0]["since"], "");

    const auto refused = run({"restore", "--json", file});
    EXPECT_EQ(refused.status, 3) << refused.out << refused.err;
    const auto j = refused.json();
    EXPECT_EQ(j["error"]["code"], "base_in_use");
    EXPECT_NE(j["error"]["message"].get<std::string>().find("A base não foi alterada."),
              std::string::npos);
    EXPECT_EQ(j["attachments"].size(), 1u);
    const auto text = run({"restore", file});
    EXPECT_EQ(text.status, 3);
    EXPECT_NE(text.out.find("test_cli_maint"), std::string::npos) << text.out;
    other->close();
    expectBaseWhole(kRows);

    other = connect(base);
    other->open();
    const auto forced = run({"restore", "--force", "--json", file});
    EXPECT_EQ(forced.status, 0) << forced.out << forced.err;
    other->close();
    EXPECT_EQ(rowsOf(base), kRows);
}

TEST_F(MaintCli, ErrorsGiveAPortugueseMessageAndTheExitCodeOfTheHelp) {
    const std::string file = backupOfBase();
    const std::string notBackup = s.dir.path() + "não é backup.fbk";
    test::writeBytes(notBackup, std::string(4096, 'x'));
    const std::string serverNotBackup = test::serverPath(notBackup);
    const std::string script = s.dir.path() + "script.sql";
    test::writeBytes(script, "SELECT 1 FROM RDB$DATABASE;\n");
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::function<void()> before;
        int status;
        const char* code;    // the error's code in --json
        const char* message; // the start of its message
    };
    const Case cases[] = {
        {"a folder that the server cannot write",
         {"backup", "/pasta que não existe/b.fbk"},
         {},
         1,
         "failed",
         "Falha no backup"},
        {"a file that is not a backup",
         {"restore", serverNotBackup},
         {},
         1,
         "failed",
         "Falha na restauração"},
        {"a backup that is not there",
         {"restore", test::serverPath(s.dir.path() + "sumiu.fbk")},
         {},
         1,
         "failed",
         "Falha na restauração"},
        {"a wrong password",
         {"restore", file},
         [&] { s.passwords(serverVar("APP_PASSWORD"), "errada"); },
         1,
         "failed",
         "Falha na restauração"},
        {"no administrator password",
         {"sweep"},
         [&] { s.passwords(serverVar("APP_PASSWORD"), std::nullopt); },
         2,
         "settings",
         "A senha do administrador do Firebird não está configurada"},
        {"a script that is not there",
         {"script", s.dir.path() + "nenhum.sql"},
         {},
         2,
         "usage",
         "Não foi possível ler o script"},
        {"a base that is not there",
         {"sweep"},
         [&] { s.set("Caminho_Base_Dados", test::serverPath(s.dir.path() + "sem base/")); },
         1,
         "failed",
         "Falha na limpeza (sweep)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useServer(server, admin);
        s.set("Caminho_Base_Dados", test::serverPath(data));
        if (c.before)
            c.before();
        std::vector<std::string> args = c.args;
        args.push_back("--json");
        const auto r = run(args);
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const auto j = r.json();
        EXPECT_EQ(j["ok"], false);
        EXPECT_EQ(j["error"]["code"], c.code) << r.out;
        EXPECT_EQ(j["error"]["message"].get<std::string>().rfind(c.message, 0), 0u) << r.out;
        // The same in text, on the output a technician reads.
        const auto t = run(c.args);
        EXPECT_EQ(t.status, c.status);
        EXPECT_NE((t.out + t.err).find(c.message), std::string::npos) << t.out << t.err;
        expectBaseWhole(kRows);
    }
}

TEST_F(MaintCli, AScriptReportsEachFailedStatementByItsNumber) {
#ifdef _WIN32
    GTEST_SKIP() << "The helper's scripts reach 127.0.0.1 through Windows' local protocol, and "
                    "under Wine no server is there; the same runs through 127.0.0.2 "
                    "(MaintCliRemote).";
#endif
    scriptReportsEachFailedStatementByItsNumber();
}

// ---- A server on another machine ----------------------------------------------

// The same server reached through 127.0.0.2 (a relay that the test command
// starts beside it): the tool takes that address for another machine, whose
// files it neither reads nor renames. There the server reads the whole backup
// into a small base beside the target first, and only a whole backup replaces
// the base.
class MaintCliRemote : public MaintCli {
protected:
    std::string host() const override { return serverVar("HOST2"); }

    // A row that only the base has, not its backup.
    void addRowAfterBackup() const {
        auto c = connect(base);
        c->execSQL("INSERT INTO T VALUES (-1, 'depois do backup')");
        c->close();
    }
};

TEST_F(MaintCliRemote, ARestoreReplacesTheBaseOnceTheBackupIsProvedWhole) {
    const std::string file = backupOfBase();
    addRowAfterBackup();
    const auto r = run({"restore", "--json", file});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const auto j = r.json();
    EXPECT_EQ(j["ok"], true);
    EXPECT_EQ(j["summary"], "Restauração concluída.");
    // No old base kept: the services cannot rename it.
    EXPECT_FALSE(j["details"].contains("kept")) << r.out;
    // The backup's rows, without the one added after it; the check's base gone.
    expectBaseWhole(kRows);
}

// Broken backups, handed to the server kept apart (scripts/testservers.sh).
class MaintCliRemoteApart : public MaintCliRemote {
protected:
    std::string serverPrefix() const override { return "VORDEX_TEST_FBAPART_"; }
};

TEST_F(MaintCliRemoteApart, ABackupThatIsNotWholeIsRefusedWithTheBaseUntouched) {
    backupOfBase();
    const std::string bytes = test::readBytes(s.dir.path() + "cópia d'base.fbk");
    ASSERT_GT(bytes.size(), 4096u);
    addRowAfterBackup();
    struct Case {
        const char* what;
        std::string content;
    };
    const Case cases[] = {
        {"cut in its first part", bytes.substr(0, 2048)},
        {"cut in the middle", bytes.substr(0, bytes.size() / 2)},
        {"cut in its last 512 bytes", bytes.substr(0, bytes.size() - 512)},
        {"text", "isto não é um backup\r\n"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = s.dir.path() + "ruim " + c.what + ".fbk";
        test::writeBytes(file, c.content);
        const auto r = run({"restore", "--json", test::serverPath(file)});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const auto j = r.json();
        EXPECT_EQ(j["error"]["code"], "failed") << r.out;
        const std::string message = j["error"]["message"];
        EXPECT_EQ(message.rfind("Falha na restauração", 0), 0u) << message;
        EXPECT_NE(message.find("A base não foi alterada."), std::string::npos) << message;
        // The base as it was, with the row that its backup lacks.
        expectBaseWhole(kRows + 1);
    }
}

TEST_F(MaintCliRemote, AScriptReportsEachFailedStatementByItsNumber) {
    scriptReportsEachFailedStatementByItsNumber();
}

// ---- Faults in the middle of a restore ----------------------------------------

#ifndef _WIN32

// vordex-cli as a child process of the test, killed should the test end
// before it does.
class CliProcess {
public:
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Never kill(-1): a fork that failed signals nobody.
    void signal(int sig) const {
        if (pid_ > 0)
            ::kill(pid_, sig);
    }
    // Its exit status; -1 when it did not end within `bound` (then killed
    // when the object goes) or ended by a signal.
    int wait(std::chrono::seconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        int status = 0;
        if (pid_ <= 0)
            return -1;
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end)
                return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

protected:
    CliProcess() = default;
    ~CliProcess() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // In the child process: becomes vordex-cli with `args`.
    [[noreturn]] static void exec(const std::vector<std::string>& args) {
        std::vector<char*> argv{const_cast<char*>(VORDEX_CLI_PROGRAM)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VORDEX_CLI_PROGRAM, argv.data());
        ::_exit(127);
    }

    pid_t pid_ = -1;

private:
    bool ended_ = false;
};

// vordex-cli run as a child process, its output in a file, without a terminal
// (a session of its own, its input empty).
class Child : public CliProcess {
public:
    Child(const std::vector<std::string>& args, const std::string& log) {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int none = ::open("/dev/null", O_RDONLY);
            ::dup2(none, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            exec(args);
        }
    }
};

class RestoreFault : public MaintCli {
protected:
    // A base large enough that its restore takes a while.
    static constexpr int kBigRows = 60000;

    // A base and its backup made once for the suite (the rows take a while),
    // each test's base a copy of it; the backup is only read.
    static inline std::unique_ptr<test::TempDir> suite;

    static void TearDownTestSuite() { suite.reset(); }

    void makeBase() override {
        rows = kRows + kBigRows;
        if (!suite) {
            auto made = std::make_unique<test::TempDir>();
            MaintCli::makeBase();
            // In blocks, each well within the server's bound for a silent request.
            auto c = connect(base);
            for (int first = 0; first < kBigRows; first += 5000)
                c->execSQL("EXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(first) +
                           "; BEGIN WHILE (I < " + std::to_string(first + 5000) +
                           ") DO BEGIN INSERT INTO T VALUES (:I + 1000000, "
                           "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                           "UUID_TO_CHAR(GEN_UUID())); I = I + 1; END END");
            c->close();
            const auto r = run({"backup", made->file("grande.fbk")});
            ASSERT_EQ(r.status, 0) << r.out << r.err;
            ASSERT_TRUE(platform::copyFileNoOverwrite(base, made->file("grande.fdb")));
            suite = std::move(made);
        } else {
            ASSERT_TRUE(platform::copyFileNoOverwrite(suite->file("grande.fdb"), base));
        }
        file = suite->file("grande.fbk");
    }

    // Starts a restore in a child process and waits until the server is
    // writing the rows of T (its progress lines go to the log).
    std::unique_ptr<Child> restoreUnderWay() {
        auto child = std::make_unique<Child>(
            std::vector<std::string>{"restore", file, "--dir", s.dir.path()},
            s.dir.path() + "restore.log");
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (log().find("restoring data for table T\n") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_NE(log().find("restoring data for table T\n"), std::string::npos) << log();
        return child;
    }

    std::string log() const { return test::readBytes(s.dir.path() + "restore.log"); }

    long rows = 0;
    std::string file;
};

TEST_F(RestoreFault, CtrlCLeavesTheOldBase) {
    auto child = restoreUnderWay();
    child->signal(SIGINT);
    EXPECT_EQ(child->wait(std::chrono::seconds(60)), 130) << log();
    EXPECT_NE(log().find("Interrompido por Ctrl-C"), std::string::npos) << log();
    expectBaseWhole(rows);
}

TEST_F(RestoreFault, AFullDiskLeavesTheOldBase) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "Mounting a folder of a limited size needs root.";
    // The base's folder becomes a small file system of its own that holds the
    // base and half of it again: the new file cannot be written whole there.
    const std::string saved = s.dir.path() + "base.guardada";
    ASSERT_TRUE(platform::renameFile(base, saved));
    const auto size = fs::file_size(saved);
    const std::string options = "size=" + std::to_string(size + size / 2);
    ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()), 0)
        << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{folder};
    ASSERT_TRUE(platform::copyFileNoOverwrite(saved, base));

    const auto r = run({"restore", "--json", file});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.json()["error"]["message"].get<std::string>().find("A base não foi alterada."),
              std::string::npos)
        << r.out;
    expectBaseWhole(rows);
}

TEST_F(RestoreFault, AServerThatStopsLeavesTheOldBase) {
    // A server of this test's own, killed in the middle of the restore.
    auto own = std::make_unique<test::OwnFbServer>(VORDEX_FBSERVER_SCRIPT, "");
    const std::string mainServer = server;
    useServer(own->server(), own->adminPassword());
    auto child = restoreUnderWay();
    own->kill();
    EXPECT_EQ(child->wait(std::chrono::seconds(60)), 1) << log();
    EXPECT_NE(log().find("A base não foi alterada."), std::string::npos) << log();
    useServer(mainServer, admin);
    EXPECT_EQ(rowsOf(base), rows);
    EXPECT_TRUE(filesWith(".antes-").empty());
}

// ---- The administrator's password typed on a terminal ------------------------

// vordex-cli on a pseudo-terminal of its own (its controlling terminal and
// standard input and output), the test typing on the other side.
class OnTerminal : public CliProcess {
public:
    explicit OnTerminal(const std::vector<std::string>& args) {
        int slave = -1;
        if (::openpty(&master_, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            if (::login_tty(slave) != 0)
                ::_exit(126);
            exec(args);
        }
        ::close(slave);
    }
    ~OnTerminal() {
        if (master_ >= 0)
            ::close(master_);
    }
    bool started() const { return master_ >= 0 && pid_ > 0; }

    // Reads what the program shows until `text` is among it, the terminal
    // closes or `bound` passes; true when `text` came.
    bool readUntil(const std::string& text, std::chrono::seconds bound) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (shown.find(text) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                return false; // the program's side closed
            shown.append(buf, std::size_t(n));
        }
        return true;
    }

    // Whether the terminal shows what is typed, once it settles within `bound`
    // on `wanted`.
    bool echoes(bool wanted, std::chrono::seconds bound) const {
        const auto end = std::chrono::steady_clock::now() + bound;
        for (;;) {
            termios t{};
            const bool on = ::tcgetattr(master_, &t) == 0 && (t.c_lflag & ECHO) != 0;
            if (on == wanted || std::chrono::steady_clock::now() > end)
                return on;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void type(const std::string& text) const {
        ASSERT_EQ(::write(master_, text.data(), text.size()), ssize_t(text.size()));
    }

    // Reads the rest of what it shows and returns its exit status; -1 when it
    // did not end within `bound`.
    int end(std::chrono::seconds bound) {
        readUntil(std::string(1, '\0'), bound);
        return wait(bound);
    }

    std::string shown;

private:
    int master_ = -1;
};

constexpr const char* kAdminPrompt = "Senha do administrador do Firebird (SYSDBA): ";
constexpr const char* kNoAdminPassword =
    "A senha do administrador do Firebird não está configurada";

TEST_F(MaintCli, ThePasswordIsAskedOnTheTerminalWithoutEcho) {
    s.passwords(serverVar("APP_PASSWORD"), std::nullopt);
    OnTerminal t({"processes", "--dir", s.dir.path()});
    ASSERT_TRUE(t.started());
    // What the terminal showed, the password masked should it be there.
    auto shown = [&] {
        std::string text = t.shown;
        for (auto at = text.find(admin); at != std::string::npos; at = text.find(admin))
            text.replace(at, admin.size(), "********");
        return text;
    };
    ASSERT_TRUE(t.readUntil(kAdminPrompt, std::chrono::seconds(30))) << shown();
    EXPECT_FALSE(t.echoes(false, std::chrono::seconds(10)));
    t.type(admin + "\n");
    EXPECT_EQ(t.end(std::chrono::seconds(60)), 0) << shown();
    EXPECT_NE(t.shown.find("Nenhuma outra conexão com a base."), std::string::npos) << shown();
    EXPECT_EQ(t.shown.find(admin), std::string::npos) << shown();
    // The terminal shows what is typed again.
    EXPECT_TRUE(t.echoes(true, std::chrono::seconds(0)));
}

TEST_F(MaintCli, WithoutATerminalOrThePasswordTheCommandStops) {
    s.passwords(serverVar("APP_PASSWORD"), std::nullopt);
    struct Case {
        bool json;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.json);
        const std::string log = s.dir.path() + "sem senha.log";
        std::vector<std::string> args{"sweep", "--dir", s.dir.path()};
        if (c.json)
            args.push_back("--json");
        Child child(args, log);
        EXPECT_EQ(child.wait(std::chrono::seconds(60)), 2);
        const std::string shown = test::readBytes(log);
        EXPECT_NE(shown.find(kNoAdminPassword), std::string::npos) << shown;
        EXPECT_EQ(shown.find(kAdminPrompt), std::string::npos) << shown;
        if (c.json) {
            EXPECT_NE(shown.find("\"code\":\"settings\""), std::string::npos) << shown;
        }
    }
    expectBaseWhole(kRows);
}

#endif

} // namespace
} // namespace vordex::cli
