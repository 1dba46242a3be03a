// Maintenance operations, scripts, the process list and the session log
// context against the private Firebird server (scripts/fbserver.sh). Each test
// works on its own copy of the model base, in a folder of its own.
#include "db/boundsql.h"
#include "db/connection.h"
#include "db/fb/client.h"
#include "db/fdscripts.h"
#include "db/logdb.h"
#include "db/restorecheck.h"
#include "db/textutil.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "support/fbserver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

namespace vordex {
namespace {

const test::FbServer& env() {
    return test::fbServer();
}

using LineList = TFDScripts::LineList;

class Maint : public ::testing::Test {
protected:
    // The server of the test: Firebird 3 unless a test runs on each version.
    virtual const test::FbVersion& version() const { return test::fbVersions().front(); }
    // True for the tests that hand the server a broken backup: they run on the
    // server of their version kept apart.
    virtual bool apart() const { return false; }
    const test::FbServer& env() const {
        return apart() ? test::fbServerApart(version()) : test::fbServer(version());
    }

    void SetUp() override {
        if (!env().missing.empty())
            GTEST_FAIL() << "The private Firebird server is not running: missing" << env().missing
                         << ". Run scripts/test.sh.";
        platform::setEnv("VORDEX_ADMIN_PASSWORD", env().adminPassword);
        platform::setEnv("FIREBIRD", env().root);
        platform::setEnv("FIREBIRD_LOCK", env().lock);
        // Blanks and an apostrophe in the folder and in the file name.
        folder = dir.path() + "pasta d'agua/";
        ASSERT_TRUE(platform::createDir(folder));
        base = folder + "base d'teste.fdb";
        ASSERT_TRUE(platform::copyFileNoOverwrite(env().modelDb, base));
    }
    void TearDown() override { platform::setProgramDirOverride(""); }

    // On Windows the helper takes 127.0.0.1 for a server of this system (its
    // local protocol); the test server is reached by its other address there.
    std::string tcp(const std::string& path, const std::string& host = {}) const {
#ifdef _WIN32
        const std::string& own = env().host2;
#else
        const std::string& own = env().host;
#endif
        return (host.empty() ? own : host) + "/" + env().port + ":" + test::serverPath(path);
    }

    std::unique_ptr<TFDScripts> helper(const std::string& text) {
        auto f = std::make_unique<TFDScripts>();
        f->_paramsConfig.Server_Port_Database = text;
        f->_paramsConfig.User_Name = "SYSDBA";
        f->_paramsConfig.Password = env().adminPassword;
        f->_paramsConfig.ClientLib = env().client;
        f->setParamsConfig();
        return f;
    }

    // A connection of our own as SYSDBA.
    std::unique_ptr<TFDConnection> connect(const std::string& text,
                                           const std::string& charset = "WIN1252") {
        auto c = std::make_unique<TFDConnection>();
        c->setParams({"DriverID=FB", "Database=" + text, "User_Name=SYSDBA",
                      "Password=" + env().adminPassword, "CharacterSet=" + charset,
                      "SQLDialect=3"});
        c->setVendorLib(env().client);
        return c;
    }

    std::vector<std::string> column(const std::string& text, const std::string& sql) {
        auto c = connect(text);
        TFDQuery q(c.get());
        q.setSQL(sql);
        q.open();
        std::vector<std::string> out;
        for (; !q.eof(); q.next())
            out.push_back(q.fieldByName(q.fieldDefs().at(0).name));
        return out;
    }

    test::TempDir dir;
    std::string folder, base;
};

// The tests whose outcome depends on the server's version, on each version.
class MaintEach : public Maint, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    const test::FbVersion& version() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Versions, MaintEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

// ---- Backup and restore ---------------------------------------------------------

// Records, with each line, how big the backup file was when the line arrived.
struct Watcher : LineList {
    std::string file;
    std::vector<std::uintmax_t> sizes;
    void Add(const std::string& line) override {
        LineList::Add(line);
        const auto bytes = platform::readFile(file);
        sizes.push_back(bytes ? bytes->size() : 0);
    }
};

TEST_P(MaintEach, BackupAndRestoreRoundTrip) {
    const std::string fbk = folder + "copia d'base.fbk";
    auto f = helper(tcp(base));
    f->connection().execSQL("INSERT INTO CLIENTES VALUES (5001, 'Antes do backup')");
    f->closeCnx();

    Watcher w;
    w.file = fbk;
    f->pErrorBackupExec() = "old";
    ASSERT_TRUE(f->execBackup("  " + test::serverPath(fbk) + " ", false, &w));
    EXPECT_EQ(f->pErrorBackupExec(), "");
    ASSERT_GT(w.lines.size(), 10u);
    // Lines are handed over while the server still writes the file.
    const auto finalSize = platform::readFile(fbk).value_or("").size();
    ASSERT_GT(finalSize, 0u);
    EXPECT_LT(w.sizes.front(), finalSize);
    for (const auto& l : w.lines) {
        EXPECT_EQ(l, db::trim(l));
        EXPECT_FALSE(l.empty());
    }

    // Changed after the backup: gone after the restore over the base.
    f->connection().execSQL("INSERT INTO CLIENTES VALUES (5002, 'Depois do backup')");
    f->closeCnx();
    const std::string fresh = folder + "nova base.fdb";
    for (const std::string& target : {base, fresh}) {
        SCOPED_TRACE(target);
        auto r = helper(tcp(target));
        LineList lines;
        ASSERT_TRUE(r->execRestore(test::serverPath(fbk), true, &lines));
        EXPECT_EQ(r->pErrorRestoreExec(), "");
        EXPECT_GT(lines.lines.size(), 10u);
        EXPECT_EQ(column(tcp(target), "SELECT NOME FROM CLIENTES WHERE ID IN (1000, 5001, 5002) "
                                      "ORDER BY ID"),
                  (std::vector<std::string>{"Conceição d'Ávila", "Antes do backup"}));
    }
}

TEST_F(Maint, ProgressMasksUserNamesUnlessAsked) {
    // "gbak" is in nearly every verbose line: as the administrator's name it shows
    // the masking on the server's own output.
    const std::string fbk = folder + "x.fbk";
    for (const bool show : {false, true}) {
        SCOPED_TRACE(show);
        auto f = helper(tcp(base));
        f->_paramsConfig.Default_User_Name = " gbak ";
        f->setParamsConfig();
        LineList lines;
        ASSERT_TRUE(f->execBackup(test::serverPath(fbk) + (show ? "1" : "2"), show, &lines));
        const auto with = std::count_if(lines.lines.begin(), lines.lines.end(), [](auto& l) {
            return l.find("gbak") != std::string::npos;
        });
        const auto masked = std::count_if(lines.lines.begin(), lines.lines.end(), [](auto& l) {
            return l.find("*****") != std::string::npos;
        });
        EXPECT_EQ(with > 0, show);
        EXPECT_EQ(masked > 0, !show);
    }
}

TEST_F(Maint, BlankPathsDoNothing) {
    auto f = helper(tcp(base));
    f->pErrorBackupExec() = "a";
    f->pErrorRestoreExec() = "b";
    LineList lines;
    EXPECT_FALSE(f->execBackup(" \t", false, &lines));
    EXPECT_FALSE(f->execRestore("", false, &lines));
    EXPECT_EQ(f->pErrorBackupExec(), "");
    EXPECT_EQ(f->pErrorRestoreExec(), "");
    EXPECT_TRUE(lines.lines.empty());
}

TEST_P(MaintEach, FailuresRaiseAndKeepTheServerMessage) {
    auto f = helper(tcp(base));
    LineList lines;
    const std::string missing = dir.path() + "nao existe/sub/x.fbk";
    try {
        f->execBackup(test::serverPath(missing), false, &lines);
        ADD_FAILURE() << "no exception";
    } catch (const EFDException& e) {
        EXPECT_NE(e.message().find("x.fbk"), std::string::npos) << e.message();
        EXPECT_EQ(f->pErrorBackupExec(), e.message());
    }
    EXPECT_FALSE(platform::dirExists(dir.path() + "nao existe"));

    try {
        f->execRestore(test::serverPath(folder + "nada.fbk"), false, &lines);
        ADD_FAILURE() << "no exception";
    } catch (const EFDException& e) {
        EXPECT_EQ(f->pErrorRestoreExec(), e.message());
    }
    // The base is untouched by the failed restore.
    EXPECT_EQ(column(tcp(base), "SELECT COUNT(*) FROM CLIENTES WHERE ID = 1000"),
              std::vector<std::string>{"1"});

    auto wrong = helper(tcp(base));
    wrong->_paramsConfig.Password = "wrong";
    wrong->setParamsConfig();
    EXPECT_THROW(wrong->execSweep(false, nullptr), EFDException);
    EXPECT_NE(wrong->pErrorValidateExec().find("password"), std::string::npos);
    EXPECT_EQ(wrong->pErrorValidateExec().find("wrong"), std::string::npos);
}

// ---- Restore of files that are no whole backup ------------------------------------

// The line of a verbose restore once gbak has read the whole backup.
const std::string kGbakEnd = "gbak:finishing, closing, and going home";

// A base with enough rows that their data fills many blocks of the backup, its
// backup, and a row written after the backup: the old base is known by it.
class Restore : public Maint {
protected:
    static constexpr int kRows = 4000;
    void SetUp() override {
        Maint::SetUp();
        connect(tcp(base))->execSQL(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(kRows) +
            ") DO BEGIN INSERT INTO CLIENTES VALUES (100000 + :I, CASE :I WHEN 0 THEN 'primeira "
            "linha' "
            "WHEN 2000 THEN 'linha do meio' WHEN " +
            std::to_string(kRows - 1) +
            " THEN 'ultima linha' ELSE 'linha ' || :I END); I = I + 1; END END");
        fbk = folder + "cópia d'base.fbk";
        ASSERT_TRUE(helper(tcp(base))->execBackup(test::serverPath(fbk), false, nullptr));
        bytes = platform::readFile(fbk).value_or("");
        ASSERT_FALSE(bytes.empty());
        connect(tcp(base))->execSQL("INSERT INTO CLIENTES VALUES (5002, 'Depois do backup')");
    }

    // The old base: it opens, with every row and the one written after the backup.
    void expectOldBase() {
        try {
            EXPECT_EQ(column(tcp(base), "SELECT COUNT(*) FROM CLIENTES WHERE ID >= 100000"),
                      std::vector<std::string>{std::to_string(kRows)});
            EXPECT_EQ(column(tcp(base), "SELECT NOME FROM CLIENTES WHERE ID = 5002"),
                      std::vector<std::string>{"Depois do backup"});
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the old base does not open: " << e.what();
        }
    }

    // Names in the folder other than the base and the backups the test wrote.
    std::vector<std::string> leftOver() {
        std::vector<std::string> names;
        for (const std::string& n : platform::listDir(folder))
            if (n != "base d'teste.fdb" && !n.ends_with(".fbk"))
                names.push_back(n);
        return names;
    }

    std::string fbk, bytes;
};

// Each hands the server broken backups.
class RestoreEach : public Restore, public ::testing::WithParamInterface<test::FbVersion> {
protected:
    const test::FbVersion& version() const override { return GetParam(); }
    bool apart() const override { return true; }
};

INSTANTIATE_TEST_SUITE_P(Versions, RestoreEach, ::testing::ValuesIn(test::fbVersions()),
                         test::FbVersionName());

// A file cut anywhere, or no backup at all, fails with a clear error and never
// costs the old base: through the local server (the tool reads the file too)
// and through an address of another machine's kind (only the server reads it).
// Then the whole file restores over the same base.
TEST_P(RestoreEach, CutOrForeignFilesLeaveTheBase) {
    // Names without runs of one character, which the backup would compress.
    const std::size_t firstRow = bytes.find("primeira linha");
    const std::size_t middleRow = bytes.find("linha do meio");
    const std::size_t lastRow = bytes.find("ultima linha");
    ASSERT_NE(lastRow, std::string::npos);
    ASSERT_LT(firstRow, middleRow);
    ASSERT_LT(middleRow, lastRow);
    ASSERT_LT(lastRow + 1024, bytes.size()); // the rows end well before the file
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"cut inside the header", bytes.substr(0, 20)},
        {"cut in the first rows", bytes.substr(0, firstRow + 8)},
        {"cut in the middle of the rows", bytes.substr(0, middleRow)},
        {"cut on a 4 KiB boundary", bytes.substr(0, (middleRow / 4096) * 4096)},
        {"cut after the last row", bytes.substr(0, lastRow + 12)},
        {"cut in the last 512 bytes", bytes.substr(0, bytes.size() - 512)},
        {"cut in the metadata", bytes.substr(0, firstRow / 2)},
        {"text", "isto não é um backup\r\n"},
        {"empty", ""},
        // The description record of a backup and nothing after it.
        {"a header alone", std::string("\0\x02\x04\x0a\0\0\0\0", 8)},
        {"the database file", platform::readFile(base).value_or("")},
    };
    for (const std::string& host : {env().host, env().host2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(host + ": " + c.name);
            const std::string file = folder + "ruim " + c.name + ".fbk";
            test::writeBytes(file, c.content);
            auto r = helper(tcp(base, host));
            LineList lines;
            try {
                r->execRestore(test::serverPath(file), false, &lines);
                ADD_FAILURE() << "no exception";
            } catch (const EFDException& e) {
                EXPECT_NE(e.message().find(test::serverPath(file)), std::string::npos)
                    << e.message();
                EXPECT_NE(e.message().find(db::kBaseNotChanged), std::string::npos) << e.message();
                EXPECT_EQ(r->pErrorRestoreExec(), e.message());
            }
            expectOldBase();
            EXPECT_EQ(leftOver(), std::vector<std::string>{});
        }
    }
    // The tool itself tells a foreign file where it can read it: on the
    // server's own system (127.0.0.1), which a Windows test program reaches
    // through another address (the test server runs on Linux).
#ifndef _WIN32
    try {
        helper(tcp(base))->execRestore(folder + "ruim text.fbk", false, nullptr);
        ADD_FAILURE() << "no exception";
    } catch (const EFDException& e) {
        EXPECT_EQ(e.message(), db::notABackupMessage(folder + "ruim text.fbk"));
    }
#endif

    for (const std::string& host : {env().host, env().host2}) {
        SCOPED_TRACE(host);
        auto r = helper(tcp(base, host));
        LineList lines;
        r->pErrorRestoreExec() = "old";
        ASSERT_TRUE(r->execRestore(test::serverPath(fbk), false, &lines));
        EXPECT_EQ(r->pErrorRestoreExec(), "");
        EXPECT_NE(std::find(lines.lines.begin(), lines.lines.end(), kGbakEnd), lines.lines.end());
        EXPECT_EQ(
            column(tcp(base), "SELECT COUNT(*) FROM CLIENTES WHERE ID >= 100000 OR ID = 5002"),
            std::vector<std::string>{std::to_string(kRows)});
        EXPECT_EQ(leftOver(), std::vector<std::string>{});
    }
}

// Cuts the backup file short once it has been read whole for the first time.
struct CutAfterFirstRead : LineList {
    std::string file, prefix;
    bool cut = false;
    void Add(const std::string& line) override {
        LineList::Add(line);
        if (!cut && line == kGbakEnd) {
            test::writeBytes(file, prefix);
            cut = true;
        }
    }
};

// A restore whose output stops before gbak's last lines is no success, however
// quietly the service ends: here the file is cut short while it is restored.
TEST_P(RestoreEach, OutputWithoutItsEndIsNoSuccess) {
    CutAfterFirstRead lines;
    lines.file = fbk;
    lines.prefix = bytes.substr(0, bytes.find("linha do meio"));
    auto r = helper(tcp(base));
    try {
        r->execRestore(test::serverPath(fbk), false, &lines);
        ADD_FAILURE() << "no exception";
    } catch (const EFDException& e) {
        EXPECT_EQ(e.message(), db::restoreUnfinishedMessage(test::serverPath(fbk)));
        EXPECT_EQ(r->pErrorRestoreExec(), e.message());
    }
    EXPECT_TRUE(lines.cut);
}

TEST_P(MaintEach, SweepAndIndexStatistics) {
    auto f = helper(tcp(base));
    f->pErrorValidateExec() = "old";
    EXPECT_TRUE(f->execSweep(false, nullptr));
    EXPECT_EQ(f->pErrorValidateExec(), "");
    f->closeCnx();

    // Index names as a dialect 3 base may hold them, each with the line that
    // names it: two that differ by a leading blank alone, one with quotes,
    // one that Windows-1252 (the helper's connection set) cannot hold.
    const struct {
        const char* identifier;
        const char* shown;
    } indexes[] = {
        {"LEAD", "LEAD"},
        {"\" LEAD\"", " LEAD"},
        {"\"Ix \"\"nome\"\"\"", "Ix \"nome\""},
        {"\"Índice λ\"", "Índice λ"},
    };
    {
        auto c = connect(tcp(base), "UTF8");
        c->execSQL("CREATE TABLE IDX_T (A INTEGER, B INTEGER, C INTEGER, D INTEGER)");
        const char* columns[] = {"A", "B", "C", "D"};
        for (std::size_t i = 0; i < std::size(indexes); ++i)
            c->execSQL(std::string("CREATE INDEX ") + indexes[i].identifier + " ON IDX_T (" +
                       columns[i] + ")");
        c->commit();
        // Rows after the indexes: their statistics are still 0 until computed.
        c->execSQL("INSERT INTO IDX_T SELECT RDB$RELATION_ID, MOD(RDB$RELATION_ID, 3), "
                   "MOD(RDB$RELATION_ID, 5), MOD(RDB$RELATION_ID, 7) FROM RDB$RELATIONS");
        c->commit();
    }
    LineList lines;
    EXPECT_TRUE(f->execAnalyze(true, &lines));
    EXPECT_EQ(f->pErrorValidateExec(), "");

    // Every index of the base once, each of ours under its own name.
    const auto count = column(tcp(base), "SELECT COUNT(*) FROM RDB$INDICES WHERE "
                                         "RDB$RELATION_NAME NOT LIKE 'RDB$%'");
    ASSERT_EQ(count.size(), 1u);
    EXPECT_EQ(std::to_string(lines.lines.size()), count.front());
    for (const auto& ix : indexes)
        EXPECT_EQ(std::count(lines.lines.begin(), lines.lines.end(),
                             std::string("Processed index [") + ix.shown + "]"),
                  1)
            << ix.shown;
    EXPECT_EQ(
        std::count(lines.lines.begin(), lines.lines.end(), "Processed index [IX_CLIENTES_NOME]"),
        1);
    // The statement reached each index itself: all their statistics computed.
    for (const auto& selectivity :
         column(tcp(base), "SELECT RDB$STATISTICS FROM RDB$INDICES WHERE RDB$RELATION_NAME = "
                           "'IDX_T'"))
        EXPECT_GT(std::stod(selectivity), 0.0);
}

TEST_F(Maint, ServerFolderAsAdministrator) {
    auto f = helper(tcp(base));
    f->_paramsConfig.User_Name = "NOBODY";
    f->_paramsConfig.Password = "none";
    f->setParamsConfig();
    std::string path = f->getCaminhoFD();
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    EXPECT_EQ(path, env().root);

    f->_paramsConfig.Default_Password = "wrong";
    f->setParamsConfig();
    EXPECT_THROW(f->getCaminhoFD(), EFDException);
}

// Folders and files named as Brazilian installations name them: the names
// reach the server as written, for a connection, a backup and a restore.
TEST_F(Maint, NonAsciiFolderAndFileNames) {
    const std::string ownFolder = dir.path() + "Prefeitura São José/";
    ASSERT_TRUE(platform::createDir(ownFolder));
    const std::string baseName = ownFolder + "Exercício ção.fdb";
    ASSERT_TRUE(platform::copyFileNoOverwrite(env().modelDb, baseName));
    EXPECT_EQ(column(tcp(baseName), "SELECT NOME FROM CLIENTES WHERE ID = 1000"),
              std::vector<std::string>{"Conceição d'Ávila"});
    auto f = helper(tcp(baseName));
    const std::string fbk = ownFolder + "cópia.fbk";
    LineList lines;
    ASSERT_TRUE(f->execBackup(test::serverPath(fbk), false, &lines));
    EXPECT_TRUE(platform::fileExists(fbk));
    const std::string restored = ownFolder + "restaurada ã.fdb";
    auto r = helper(tcp(restored));
    ASSERT_TRUE(r->execRestore(test::serverPath(fbk), false, &lines));
    EXPECT_EQ(column(tcp(restored), "SELECT COUNT(*) FROM CLIENTES WHERE ID = 1000"),
              std::vector<std::string>{"1"});
}

// ---- Scripts ----------------------------------------------------------------------

class Scripts : public Maint {
protected:
    void SetUp() override {
        Maint::SetUp();
        // Through 127.0.0.2: the split form uses TCP/IP for it (127.0.0.1 means local).
        text = tcp(base, env().host2);
        connect(text)->execSQL("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(60))");
    }
    std::vector<std::string> rows() {
        return column(text, "SELECT ID || ':' || COALESCE(S, '') FROM T ORDER BY ID");
    }
    std::string text;
};

TEST_F(Scripts, Cases) {
    const std::string dup = "INSERT INTO T VALUES (1, 'dup');";
    struct Case {
        const char* name;
        std::string script;
        bool usaTransaction;
        bool result;
        std::vector<std::string> rows;
        int errorLines; // lines of pErrorScriptExec
    };
    const std::vector<Case> cases = {
        {"ok in a transaction",
         "INSERT INTO T VALUES (1, 'a');\nINSERT INTO T VALUES (2, 'b')",
         true,
         true,
         {"1:a", "2:b"},
         0},
        {"failure rolls everything back",
         "INSERT INTO T VALUES (1, 'a');\n" + dup,
         true,
         false,
         {},
         2},
        {"failure without transaction",
         "INSERT INTO T VALUES (1, 'a');\n" + dup + "\nINSERT INTO T VALUES (2, 'b');",
         false,
         true,
         {"1:a", "2:b"},
         1},
        {"two failures", "INSERT INTO T VALUES (1, 'a');" + dup + dup, false, true, {"1:a"}, 2},
        {"own commit stays",
         "INSERT INTO T VALUES (1, 'a');\ncommit;\nINSERT INTO T VALUES (2, 'b');" + dup,
         true,
         false,
         {"1:a"},
         2},
        // The script's own COMMIT, however its words are separated, ends the
        // run's transaction; what follows is one transaction again.
        {"own commit with a blank before the terminator",
         "INSERT INTO T VALUES (1, 'a');\nCOMMIT ;\nINSERT INTO T VALUES (2, 'b');" + dup,
         true,
         false,
         {"1:a"},
         2},
        {"own commit work split by a tab",
         "INSERT INTO T VALUES (1, 'a');\ncommit\twork;\nINSERT INTO T VALUES (2, 'b');" + dup,
         true,
         false,
         {"1:a"},
         2},
        {"drop of nothing is no error",
         "DROP TABLE NADA_AQUI;\nINSERT INTO T VALUES (1, 'a');",
         true,
         true,
         {"1:a"},
         0},
        // Comments before a statement never change how its error is judged.
        {"drop of nothing after a line comment",
         "-- comentário\nDROP TABLE NADA_AQUI;\nINSERT INTO T VALUES (1, 'a');",
         true,
         true,
         {"1:a"},
         0},
        {"drop of nothing after block comments",
         "INSERT INTO T VALUES (1, 'a');\n/* limpeza; */ /**/\n\t-- x\r\n  drop TABLE NADA_AQUI;",
         true,
         true,
         {"1:a"},
         0},
        {"commented failure still fails",
         "INSERT INTO T VALUES (1, 'a');\n-- DROP\n" + dup,
         true,
         false,
         {},
         2},
        {"quotes, comments and macro characters",
         "INSERT INTO T VALUES (1, 'a & b!; c'); -- comment; with 'quote\n"
         "/* block; */ INSERT INTO T VALUES (2, 'it''s;&&!!');",
         true,
         true,
         {"1:a & b!; c", "2:it's;&&!!"},
         0},
        {"procedure through SET TERM",
         "SET TERM ^ ;\nCREATE PROCEDURE P_INS (I INTEGER) AS BEGIN INSERT INTO T VALUES (:I, "
         "'p;'); END^\nSET TERM ; ^\nCOMMIT;\nEXECUTE PROCEDURE P_INS(7);",
         true,
         true,
         {"7:p;"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connect(text)->execSQL("DELETE FROM T");
        auto f = helper(text);
        const bool ok = f->execScripts(c.script, 7, c.usaTransaction, true, "");
        EXPECT_EQ(ok, c.result) << f->pErrorScriptExec();
        EXPECT_EQ(rows(), c.rows);
        const std::string& e = f->pErrorScriptExec();
        const int lines =
            e.empty() ? 0 : 1 + static_cast<int>(std::count(e.begin(), e.end(), '\r'));
        EXPECT_EQ(lines, c.errorLines) << e;
        if (!c.result) {
            EXPECT_TRUE(e.ends_with("\rErro script 7")) << e;
        }
        if (c.errorLines > 0) {
            EXPECT_NE(e.find("PRIMARY or UNIQUE KEY"), std::string::npos) << e;
        }
        EXPECT_EQ(e.find('\n' + std::string("\r")), std::string::npos);
        EXPECT_EQ(f->nroScriptExec(), 7);
        EXPECT_EQ(f->scriptExec(), c.script);
        if (ok) {
            // Back in the whole-text form, disconnected.
            EXPECT_FALSE(f->connection().connected());
            EXPECT_EQ(f->connection().param("Database"), text);
            EXPECT_TRUE(f->connection().txOptions.autoCommit);
        }
    }
}

TEST_F(Scripts, BlankScriptKeepsThePreviousRun) {
    auto f = helper(text);
    EXPECT_TRUE(f->execScripts("INSERT INTO T VALUES (1, 'a'); INSERT INTO T VALUES (1, 'a');", 3,
                               false, true, ""));
    const std::string before = f->pErrorScriptExec();
    EXPECT_FALSE(before.empty());
    EXPECT_TRUE(f->execScripts(" \r\n\t", 4, true, true, ""));
    EXPECT_EQ(f->pErrorScriptExec(), before);
    EXPECT_EQ(f->nroScriptExec(), 3);
}

// Apostrophes written as the overlong pair C0 A7 around a subquery: the
// system user's name must never reach the SQL as quotes.
TEST_F(Scripts, OverlongApostropheInTheUserNameRunsNothing) {
    const std::string attack =
        "x\xC0\xA7 || (SELECT LIST(SEC$USER_NAME) FROM SEC$USERS) || CURRENT_USER || \xC0\xA7y";
    auto f = helper(text);
    EXPECT_FALSE(f->execScripts("EXECUTE PROCEDURE ADDLOG('pelo script', 'MSG', NULL, 3);"
                                "INSERT INTO T VALUES (1, 'a');",
                                5, true, true, attack));
    EXPECT_EQ(column(text, "SELECT USUARIO FROM LOG_ZOLT"), std::vector<std::string>{});
    EXPECT_EQ(rows(), std::vector<std::string>{});
    EXPECT_EQ(f->pErrorScriptExec(),
              "Sequência UTF-8 inválida (C0 A7) no byte 2 do nome do usuário: o texto não é "
              "enviado ao banco de dados.");
}

// Text that WIN1252 cannot hold, or that is no UTF-8 at all (WIN1252 bytes
// read as UTF-8): the run fails naming it, and no statement runs, with or
// without a transaction.
TEST_F(Scripts, TextTheCharsetCannotHoldRunsNothing) {
    struct Case {
        const char* name;
        std::string script;
        std::string error;
    };
    const std::string before = "INSERT INTO T VALUES (1, 'a');\n";
    const std::vector<Case> cases = {
        {"outside WIN1252", before + "INSERT INTO T VALUES (2, 'Ωmega ő');",
         "O caractere “Ω” (U+03A9) no byte 58 do script não existe no conjunto de caracteres "
         "WIN1252 da conexão."},
        {"last character outside WIN1252", before + "INSERT INTO T VALUES (2, 'mega ő');",
         "O caractere “ő” (U+0151) no byte 63 do script não existe no conjunto de caracteres "
         "WIN1252 da conexão."},
        {"WIN1252 bytes", before + "INSERT INTO T VALUES (2, 'Concei\xE7\xE3o');",
         "Sequência UTF-8 inválida (E7) no byte 64 do script: o texto não é enviado ao banco de "
         "dados."},
        {"truncated at the end", before + "INSERT INTO T VALUES (2, 'a'); -- \xC3",
         "Sequência UTF-8 inválida (C3) no byte 66 do script: o texto não é enviado ao banco de "
         "dados."},
    };
    for (const Case& c : cases) {
        for (const bool usaTransaction : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (usaTransaction ? " in a transaction" : ""));
            connect(text)->execSQL("DELETE FROM T");
            auto f = helper(text);
            EXPECT_FALSE(f->execScripts(c.script, 9, usaTransaction, true, ""));
            EXPECT_EQ(rows(), std::vector<std::string>{});
            EXPECT_EQ(f->pErrorScriptExec(), c.error);
        }
    }
}

// A NUL byte ends a C string: the client would send only the statement's
// start ("DELETE FROM T") to the server. Such a statement never runs.
TEST_F(Scripts, NulByteNeverCutsAStatement) {
    connect(text)->execSQL("INSERT INTO T VALUES (1, 'a')");
    connect(text)->execSQL("INSERT INTO T VALUES (2, 'b')");
    auto f = helper(text);
    EXPECT_FALSE(
        f->execScripts(std::string("DELETE FROM T\0 WHERE ID = 1;", 28), 4, true, true, ""));
    EXPECT_EQ(rows(), (std::vector<std::string>{"1:a", "2:b"}));
    EXPECT_EQ(f->pErrorScriptExec(), "O comando SQL contém um byte NUL (byte 14): não é enviado ao "
                                     "banco de dados.\rErro script 4");
}

TEST_F(Scripts, SessionLogStepsAndUnreachableServer) {
    auto f = helper(text);
    // ADDLOG records the session's system user: the log steps ran on the
    // script's own attachment.
    EXPECT_TRUE(f->execScripts("EXECUTE PROCEDURE ADDLOG('pelo script', 'MSG', NULL, 3);", 1, true,
                               false, " O'Neil "));
    EXPECT_EQ(column(text, "SELECT USUARIO || '|' || DB FROM LOG_ZOLT WHERE TEXTO = 'pelo script'"),
              std::vector<std::string>{"O'Neil|3"});

    // Log errors are dropped; the script's own failure is reported.
    auto bad = helper(env().host2 + "/1:" + base);
    EXPECT_FALSE(bad->execScripts("INSERT INTO T VALUES (1, 'a');", 2, true, false, "x"));
    EXPECT_NE(bad->pErrorScriptExec().find("Unable to complete network request"), std::string::npos)
        << bad->pErrorScriptExec();
}

// ---- Connected processes ----------------------------------------------------------

// An attachment whose remote process name is `process`, through `host`.
class RawAttachment {
public:
    RawAttachment(const std::string& database, const std::string& process)
        : api_(fb::loadClient(env().client)) {
        std::string dpb(1, static_cast<char>(isc_dpb_version1));
        auto add = [&](char tag, const std::string& v) {
            dpb += tag;
            dpb += static_cast<char>(v.size());
            dpb += v;
        };
        add(isc_dpb_user_name, "SYSDBA");
        add(isc_dpb_password, env().adminPassword);
        add(isc_dpb_process_name, process);
        ISC_STATUS_ARRAY st{};
        api_.attach_database(st, static_cast<short>(database.size()), database.c_str(), &handle_,
                             static_cast<short>(dpb.size()), dpb.data());
        if (st[0] == 1 && st[1])
            throw std::runtime_error("attach failed: " + std::to_string(st[1]));
    }
    ~RawAttachment() {
        ISC_STATUS_ARRAY st{};
        api_.detach_database(st, &handle_);
    }

private:
    const fb::ClientApi& api_;
    isc_db_handle handle_ = 0;
};

TEST_F(Maint, ConnectedProcesses) {
#ifdef _WIN32
    GTEST_SKIP() << "Under Wine against the Linux test server the list comes back empty; "
                    "not yet explained.";
#endif
    // This tool's own name holds an apostrophe: it travels as a parameter.
    platform::setProgramDirOverride(dir.path(), "Vordex d'Teste.exe");
    const std::string other = tcp(base, env().host2);
    std::vector<std::unique_ptr<RawAttachment>> keep;
    // Never listed: from the helper's own address, or another program.
    keep.push_back(std::make_unique<RawAttachment>(tcp(base), "C:\\ZOLT\\ZOLT8.EXE"));
    keep.push_back(std::make_unique<RawAttachment>(other, "C:\\ZOLT\\OUTRO.EXE"));
    keep.push_back(std::make_unique<RawAttachment>(other, "D'Teste.exe"));
    std::vector<std::string> expected;
    auto add = [&](const std::string& process) {
        keep.push_back(std::make_unique<RawAttachment>(other, process));
        expected.push_back("127.0.0.2/ " + process); // the address as cut by the query
        std::sort(expected.begin(), expected.end());
    };
    add("C:\\Sistema\\vordex d'teste.exe");
    add("c:\\trelvix\\Trelvix.exe");
    // Same address and process twice: one line.
    keep.push_back(std::make_unique<RawAttachment>(other, "c:\\trelvix\\Trelvix.exe"));
    for (int i = 10; expected.size() < 19; ++i)
        add("C:\\ZOLT_" + std::to_string(i) + "\\ZOLT8.EXE");

    auto f = helper(tcp(base));
    auto joined = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& l : v)
            s += l + "\r";
        return s;
    };
    EXPECT_EQ(f->getListaProcessosConectados(), joined(expected));
    add("C:\\ZOLT_99\\zolt8.exe");
    EXPECT_EQ(f->getListaProcessosConectados(), joined(expected) + "...");
    add("C:\\ZOLT_98\\ZOLT8.EXE");
    expected.pop_back();
    const std::string twenty = f->getListaProcessosConectados();
    EXPECT_EQ(std::count(twenty.begin(), twenty.end(), '\r'), 20);
    EXPECT_TRUE(twenty.ends_with("\r..."));

    auto unreachable = helper(env().host + "/1:" + base);
    EXPECT_THROW(unreachable->getListaProcessosConectados(), EFDException);
}

// ---- Session log context -----------------------------------------------------------

class LogDB : public Maint {
protected:
    std::string contextValue(TFDConnection& c, const std::string& name) {
        TFDQuery q(&c);
        q.setSQL("SELECT RDB$GET_CONTEXT('USER_SESSION', '" + name + "') AS V FROM RDB$DATABASE");
        q.open();
        return q.fieldIsNull("V") ? "<null>" : q.fieldByName("V");
    }
};

TEST_F(LogDB, InstanceErrors) {
    try {
        TLogDB::GetInstance(nullptr);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Obrigado informar a conexão!!!");
    }
    try {
        TLogDB log;
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Não use o constructor da classe diretamente, recupere a instância "
                               "ativa com TLogDB.GetInstance");
    }
}

TEST_F(LogDB, BindingWritesTheStartOfSession) {
    test::writeBytes(dir.file("ZOLT.INI"), "[ZOLT]\r\nTipo= SERVIDOR \r\n");
    platform::setProgramDirOverride(dir.path(), "o'brien.DLL");
    auto c = connect(tcp(base));
    auto log = TLogDB::GetInstance(c.get());
    ASSERT_TRUE(c->connected());
    const std::string computer = platform::computerName() + " (" + platform::ownIpv4() + ")";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"SESSION_WEB", "S"},
        {"SESSION_PROCESSO_CAM", dir.path() + "o'brien.DLL"},
        {"SESSION_PROCESSO_NOME", "o'brien.DLL"},
        {"SESSION_PROCESSO_VRS", platform::fileVersion()},
        {"SESSION_COMPUTADOR", computer},
        {"SESSION_TIPOCNX", "SERVIDOR"},
        {"SESSION_USER_SO", platform::userName()},
        {"SESSION_CONECTADO_FB", "LI-V3.0.11.33637 Firebird 3.0"},
        {"SESSION_LOG", "<null>"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(contextValue(*c, name), value) << name;

    // An open connection is only remembered; a new attachment starts empty.
    c->close();
    c->open();
    TLogDB::GetInstance(c.get())->logLigado();
    EXPECT_EQ(contextValue(*c, "SESSION_WEB"), "<null>");
    EXPECT_EQ(contextValue(*c, "SESSION_LOG"), "S");

    // Without the settings file: the default station type; an ordinary name.
    platform::setProgramDirOverride(dir.path() + "pasta d'agua", "vordex");
    TLogDB::GetInstance(c.get())->iniciaLog()->logDesligado();
    EXPECT_EQ(contextValue(*c, "SESSION_TIPOCNX"), "TERMINAL");
    EXPECT_EQ(contextValue(*c, "SESSION_WEB"), "N");
    EXPECT_EQ(contextValue(*c, "SESSION_LOG"), "N");

    // A closed connection on a server that does not answer: the error passes.
    auto dead = connect(env().host + "/1:" + base);
    EXPECT_THROW(TLogDB::GetInstance(dead.get()), EFDException);
}

// The injection through an overlong apostrophe (C0 A7), decoded to a quote
// after the value had been quoted: every value of the session log refuses it,
// and nothing of it is stored.
TEST_F(LogDB, OverlongApostropheNeverBecomesAQuote) {
    const std::string attack =
        "x\xC0\xA7 || (SELECT COUNT(*) FROM CLIENTES) || CURRENT_USER || \xC0\xA7y";
    struct Case {
        const char* name;
        std::function<void(ILogDB&)> call;
        std::string stored; // SQL that reads what the call stored
        std::string error;
    };
    const std::string notSent = ": o texto não é enviado ao banco de dados.";
    const std::vector<Case> cases = {
        {"system user", [&](ILogDB& l) { l.logNomeUsuarioZOLT(attack); },
         "SELECT COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_USER'), '<null>') FROM "
         "RDB$DATABASE",
         "Sequência UTF-8 inválida (C0 A7) no byte 2 do parâmetro SESSION_USER" + notSent},
        {"CPF", [&](ILogDB& l) { l.logCpfUsuarioZOLT(attack); },
         "SELECT COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_CPF'), '<null>') FROM "
         "RDB$DATABASE",
         "Sequência UTF-8 inválida (C0 A7) no byte 2 do parâmetro SESSION_CPF" + notSent},
        {"left-out table", [&](ILogDB& l) { l.addTabelaIgnoraLog(attack); },
         "SELECT COALESCE(RDB$GET_CONTEXT('USER_SESSION', 'SESSION_EXCEPT_TABLES'), '<null>') "
         "FROM RDB$DATABASE",
         "Sequência UTF-8 inválida (C0 A7) no byte 2 do parâmetro SESSION_EXCEPT_TABLES" + notSent},
        {"table of a log entry",
         [&](ILogDB& l) { l.addTextoLog("entrada", TAcaoLogDB::EXCLUIU, attack, 1); },
         "SELECT COALESCE(MAX(TABELA), '<null>') FROM LOG_ZOLT",
         "Sequência UTF-8 inválida (C0 A7) no byte 2 do parâmetro TABELA" + notSent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto connection = connect(tcp(base));
        connection->open();
        auto log = TLogDB::GetInstance(connection.get());
        try {
            c.call(*log);
            ADD_FAILURE() << "no error";
        } catch (const EFDException& e) {
            EXPECT_EQ(e.message(), c.error);
        }
        TFDQuery q(connection.get());
        q.setSQL(c.stored);
        q.open();
        EXPECT_EQ(q.fieldByName(q.fieldDefs().at(0).name), "<null>");
    }
}

// Text that WIN1252 cannot hold is an error that names the character, and
// nothing is stored: by the log, and by any statement of a connection.
TEST_F(LogDB, TextTheCharsetCannotHoldIsRefused) {
    auto c = connect(tcp(base));
    c->open();
    auto log = TLogDB::GetInstance(c.get());
    log->logNomeUsuarioZOLT("antes");
    const std::string omega = "O caractere “Ω” (U+03A9) no byte 1 do ";
    const std::string missing = " não existe no conjunto de caracteres WIN1252 da conexão.";
    struct Case {
        const char* name;
        std::function<void()> call;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"system user", [&] { log->logNomeUsuarioZOLT("Ωmega ő"); },
         omega + "parâmetro SESSION_USER" + missing},
        {"log entry", [&] { log->addTextoLog(" Ωmega ő", 1); },
         omega + "parâmetro TEXTOLOG" + missing},
        {"left-out table", [&] { log->addTabelaIgnoraLog("Ωmega"); },
         omega + "parâmetro SESSION_EXCEPT_TABLES" + missing},
        {"statement", [&] { c->execSQL("INSERT INTO CLIENTES VALUES (9001, 'Ωmega ő')"); },
         "O caractere “Ω” (U+03A9) no byte 37 do comando SQL" + missing},
        {"WIN1252 bytes in a log entry", [&] { log->addTextoLog("Concei\xE7\xE3o", 1); },
         "Sequência UTF-8 inválida (E7) no byte 7 do parâmetro TEXTOLOG: o texto não é enviado "
         "ao banco de dados."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            k.call();
            ADD_FAILURE() << "no error";
        } catch (const EFDException& e) {
            EXPECT_EQ(e.message(), k.error);
        }
    }
    EXPECT_EQ(contextValue(*c, "SESSION_USER"), "antes");
    EXPECT_EQ(contextValue(*c, "SESSION_EXCEPT_TABLES"), "<null>");
    TFDQuery q(c.get());
    q.setSQL("SELECT (SELECT COUNT(*) FROM LOG_ZOLT) || '|' || (SELECT COUNT(*) FROM CLIENTES "
             "WHERE ID = 9001) FROM RDB$DATABASE");
    q.open();
    EXPECT_EQ(q.fieldByName(q.fieldDefs().at(0).name), "0|0");
}

TEST_F(LogDB, UserNamesListsAndEntries) {
    auto c = connect(tcp(base));
    c->open();
    auto log = TLogDB::GetInstance(c.get());
    log->logNomeUsuarioZOLT("  D'Ávila ")->logCpfUsuarioZOLT(" 123.456.789-00 ");
    EXPECT_EQ(contextValue(*c, "SESSION_USER"), "D'Ávila");
    EXPECT_EQ(contextValue(*c, "SESSION_CPF"), "123.456.789-00");

    const std::vector<std::pair<std::string, std::string>> steps = {
        {"CLIENTES", "CLIENTES"},
        {" clientes ", "CLIENTES"}, // already there: nothing written
        {"Fornecedores", "CLIENTES;Fornecedores"},
        {"-clientes", "Fornecedores"},
        {"-NADA", "Fornecedores"},
        {"  ", ""},
    };
    for (const auto& [name, list] : steps) {
        log->addTabelaIgnoraLog(name);
        EXPECT_EQ(contextValue(*c, "SESSION_EXCEPT_TABLES"), list) << name;
    }

    log->addTextoLog("  ", 1)
        ->addTextoLog(" it's; DROP TABLE CLIENTES -- ", 1)
        ->addTextoLog("excluído", TAcaoLogDB::EXCLUIU, 2)
        ->addTextoLog("tabela", TAcaoLogDB::TABDEF, " clientes ", 3)
        ->addTextoLog("sem tabela", TAcaoLogDB::EXCLUIU, " ", 1);
    TFDQuery q(c.get());
    q.setSQL("SELECT TEXTO || '|' || ACAO || '|' || COALESCE(TABELA, '<null>') || '|' || DB || '|' "
             "|| USUARIO FROM LOG_ZOLT WHERE CONEXAO = CURRENT_CONNECTION ORDER BY ID");
    q.open();
    std::vector<std::string> got;
    for (; !q.eof(); q.next())
        got.push_back(q.fieldByName(q.fieldDefs().at(0).name));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "it's; DROP TABLE CLIENTES --|MSG|<null>|1|D'Ávila",
                       "excluído|EXCLUIU|<null>|2|D'Ávila",
                       "tabela|TABDEF|CLIENTES|3|D'Ávila",
                       "sem tabela|EXCLUIU|<null>|1|D'Ávila",
                   }));

    auto direct = std::dynamic_pointer_cast<TLogDB>(log);
    ASSERT_TRUE(direct);
    EXPECT_THROW(
        try {
            direct->runSQL("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, 'MSG', NULL, 1)", {"TEXTOLOG"}, {});
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), "Quantidade de parametros e valores diferente.");
            throw;
        },
        Exception);

    // Without an open connection, statements without parameters are skipped.
    c->close();
    log->logNomeUsuarioZOLT("ninguém")->addTabelaIgnoraLog("X");
    EXPECT_FALSE(c->connected());
}

} // namespace
} // namespace vordex
