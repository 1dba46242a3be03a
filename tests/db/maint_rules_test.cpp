// Rules of the maintenance side without a server: the statement splitter, the
// log's list of left-out tables, SQL quoting and parameter markers, what a
// restore takes for a backup and for its end.
#include "db/boundsql.h"
#include "db/logdb.h"
#include "db/restorecheck.h"
#include "db/saferestore.h"
#include "db/sqlsplit.h"

#include <gtest/gtest.h>

namespace vordex {
namespace db {

// Readable failure output: the kind and the text.
void PrintTo(const ScriptCommand& c, std::ostream* os) {
    *os << static_cast<int>(c.kind) << ':' << ::testing::PrintToString(c.text);
}

} // namespace db

namespace {

using db::ScriptCommand;
using K = ScriptCommand::Kind;

TEST(SplitScript, Table) {
    struct Case {
        std::string script;
        std::vector<ScriptCommand> expected;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {" ;; \n ; -- só comentário;\n/* ; */", {}},
        {"SELECT 1 FROM RDB$DATABASE", {{K::Sql, "SELECT 1 FROM RDB$DATABASE"}}},
        {"A;\r\n B ;C", {{K::Sql, "A"}, {K::Sql, "B"}, {K::Sql, "C"}}},
        {"INSERT INTO T VALUES ('a;b', 'it''s;');X",
         {{K::Sql, "INSERT INTO T VALUES ('a;b', 'it''s;')"}, {K::Sql, "X"}}},
        {"SELECT \"a;\"\"b\" FROM T;", {{K::Sql, "SELECT \"a;\"\"b\" FROM T"}}},
        {"A -- x; y\n B; /* c; */ D;", {{K::Sql, "A -- x; y\n B"}, {K::Sql, "/* c; */ D"}}},
        {"SELECT q'{a;'b}' FROM T; SELECT Q'!x;!' FROM T;",
         {{K::Sql, "SELECT q'{a;'b}' FROM T"}, {K::Sql, "SELECT Q'!x;!' FROM T"}}},
        {"set term ^ ;\nCREATE PROCEDURE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;",
         {{K::SetTerm, "^"},
          {K::Sql, "CREATE PROCEDURE P AS BEGIN X; Y; END"},
          {K::SetTerm, ";"},
          {K::Sql, "Z"}}},
        {"SET TERM !! ;\nA; B!!\nSET TERM ; !!",
         {{K::SetTerm, "!!"}, {K::Sql, "A; B"}, {K::SetTerm, ";"}}},
        {"commit; COMMIT WORK;rollback;Rollback Work; SET AUTODDL OFF; COMMITTED;",
         {{K::Commit, ""},
          {K::Commit, ""},
          {K::Rollback, ""},
          {K::Rollback, ""},
          {K::Ignored, ""},
          {K::Sql, "COMMITTED"}}},
        {"INSERT INTO T VALUES ('sem fim;", {{K::Sql, "INSERT INTO T VALUES ('sem fim;"}}},
        {"A & B ! C;", {{K::Sql, "A & B ! C"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto got = db::splitScript(c.script);
        ASSERT_EQ(got.size(), c.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(got[i].text, c.expected[i].text) << i;
        }
    }
}

// Every byte up to the blank separates words, for the runner's own commands and
// the terminator of SET TERM alike.
TEST(SplitScript, ControlBytesSeparateWords) {
    for (int b = 0; b <= ' '; ++b) {
        const std::string s(1, static_cast<char>(b));
        SCOPED_TRACE(b);
        const std::string script = "SET" + s + "TERM" + s + "^" + s + ";\nA; B^" + "SET TERM" + s +
                                   ";" + s + "^\nCOMMIT" + s + "WORK;ROLLBACK" + s + ";SET" + s +
                                   "AUTODDL ON;C;";
        const std::vector<ScriptCommand> expected = {
            {K::SetTerm, "^"}, {K::Sql, "A; B"}, {K::SetTerm, ";"}, {K::Commit, ""},
            {K::Rollback, ""}, {K::Ignored, ""}, {K::Sql, "C"}};
        EXPECT_EQ(db::splitScript(script), expected);
        // Right before the terminator, as the only separator there.
        EXPECT_EQ(db::splitScript("SET TERM" + s + "^ ;\nA; B^\nC^"),
                  (std::vector<ScriptCommand>{{K::SetTerm, "^"}, {K::Sql, "A; B"}, {K::Sql, "C"}}));
    }
}

// The first word of a statement, its comments skipped.
TEST(SplitScript, FirstWordSkipsComments) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DROP TABLE X", "DROP"},
        {"-- comentário\nDROP TABLE X", "DROP"},
        {"/* a */ /**/ -- b\r\n\tdrop table x", "DROP"},
        {"-- DROP\nINSERT INTO T VALUES (1)", "INSERT"},
        {"/* DROP */INSERT", "INSERT"},
        {std::string("\0\f\vdrop\0TABLE", 13), "DROP"},
        {"DROP/* x */TABLE", "DROP"},
        {"-- só comentário", ""},
        {"", ""},
    };
    for (const auto& [statement, word] : cases)
        EXPECT_EQ(db::firstWord(statement), word) << statement;
}

// A q'...' string right after a terminator is a string, whatever the
// terminator ends with.
TEST(SplitScript, QuotedStringRightAfterTheTerminator) {
    const std::vector<std::pair<std::string, std::vector<ScriptCommand>>> cases = {
        {"SET TERM GO ;\nAGOq'{it's GO}' BGO",
         {{K::SetTerm, "GO"}, {K::Sql, "A"}, {K::Sql, "q'{it's GO}' B"}}},
        {"SET TERM ^ ;\nA^q'{it's ^}' B^",
         {{K::SetTerm, "^"}, {K::Sql, "A"}, {K::Sql, "q'{it's ^}' B"}}},
        {"A;q'(x;')' B;", {{K::Sql, "A"}, {K::Sql, "q'(x;')' B"}}},
        // Inside a statement, a word before the q makes it no string.
        {"SET TERM GO ;\nAq'x GO", {{K::SetTerm, "GO"}, {K::Sql, "Aq'x GO"}}},
    };
    for (const auto& [script, expected] : cases)
        EXPECT_EQ(db::splitScript(script), expected) << script;
}

TEST(IgnoredTable, ListRules) {
    struct Case {
        std::string list, name;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"", "CLIENTES", "CLIENTES"},
        {"", " Clientes ", "Clientes"},
        {"CLIENTES", "clientes", std::nullopt},  // already listed, case ignored
        {"CLIENTES", "CLI-ENTES", std::nullopt}, // "-" inside the key dropped
        {"CLIENTES", "FORN", "CLIENTES;FORN"},
        {"A; CLIENTES ;B", "-clientes", "A;B"},
        {"A;;B", "-X", "A;B"}, // blanks dropped on removal
        {"", "-CLIENTES", ""},
        {"CLIENTES;FORN", "  ", ""}, // blank name empties the list
        {"A B;C", "-B", "A;C"},      // blanks cut entries too
        {"\"A B\";C", "-C", "A B"},  // a quoted part stays whole
        {"X;X;Y", "-x", "X;Y"},      // the entry moved into place is skipped
        {"ação;B", "-AÇÃO", "B"},    // accented letters upper-cased
        {"ação", "AÇÃO", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list + " | " + c.name);
        EXPECT_EQ(ignoredTableList(c.list, c.name), c.expected);
    }
}

TEST(LogDBText, QuotingMarkersAndActionNames) {
    EXPECT_EQ(quotedSQL("D'Ávila"), "'D''Ávila'");
    EXPECT_EQ(quotedSQL("''"), "''''''");
    EXPECT_EQ(quotedSQL(""), "''");

    std::vector<std::string> names;
    EXPECT_EQ(db::markParameters("EXECUTE PROCEDURE ADDLOG(:TEXTOLOG, ':X', \":Y\", -- :Z\n"
                                 "/* :W */ :DB, CAST(:A AS INTEGER))",
                                 names),
              "EXECUTE PROCEDURE ADDLOG(?, ':X', \":Y\", -- :Z\n/* :W */ ?, CAST(? AS INTEGER))");
    EXPECT_EQ(names, (std::vector<std::string>{"TEXTOLOG", "DB", "A"}));

    const std::vector<std::string> all = {
        "INCLUIU",  "ALTEROU", "EXCLUIU",  "EXECUTOU", "ENTROU",   "SAIU",   "SQL",
        "ERRO",     "MSG",     "BACKUP",   "IMPLANTA", "REIMPL",   "ACESSO", "TERMO",
        "AUTORIZA", "LAYOUT",  "INCORPDE", "DESINCDE", "DESINCLE", "TABDEF"};
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(TEnumConverter::toString(static_cast<TAcaoLogDB>(i)), all[i]);
}

// Bytes from hexadecimal pairs separated by blanks.
std::string fromHex(const std::string& hex) {
    std::string out;
    for (std::size_t p = 0; p + 1 < hex.size(); p += 3)
        out += static_cast<char>(std::stoi(hex.substr(p, 2), nullptr, 16));
    return out;
}

TEST(BackupStart, Table) {
    // The description record of a backup made by Firebird 3.0 (format 10):
    // format, compression, XDR, block size, volume, database file, date, end.
    const std::string record = fromHex(
        "00 02 04 0a 00 00 00 04 04 01 00 00 00 05 04 01 00 00 00 06 04 00 00 04 00 08 04 01 00 "
        "00 00 07 05 2f 61 2e 66 62 01 05 64 61 74 61 20 00");
    using B = db::BackupStart;
    struct Case {
        const char* name;
        std::string start;
        B expected;
    };
    const std::vector<Case> cases = {
        {"record and data", record + fromHex("0e 0e 04 03 00"), B::Backup},
        {"record alone", record, B::Backup},
        {"format alone", fromHex("00 02 01 01 00"), B::Backup},
        {"cut before its end", record.substr(0, record.size() - 1), B::Cut},
        {"cut inside the format", record.substr(0, 4), B::Cut},
        {"record type alone", record.substr(0, 1), B::Cut},
        {"empty", "", B::Foreign},
        {"text", "isto não é um backup", B::Foreign},
        {"database page", fromHex("01 00 39 30 08 00 00 00"), B::Foreign},
        {"zeros", std::string(db::kBackupHeaderBytes, '\0'), B::Foreign},
        {"no format", fromHex("00 04 04 01 00 00 00 00"), B::Foreign},
        {"format 0", fromHex("00 02 04 00 00 00 00 00"), B::Foreign},
        {"format of 5 bytes", fromHex("00 02 05 0a 00 00 00 00 00"), B::Foreign},
        {"no end within the record's room",
         fromHex("00 02 01 0a") + std::string(db::kBackupHeaderBytes, '\x09'), B::Foreign},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string start = c.start.substr(0, db::kBackupHeaderBytes);
        EXPECT_EQ(db::backupStart(start), c.expected);
    }
}

TEST(RestoreOutput, FinishAndCreationLines) {
    EXPECT_TRUE(db::isRestoreFinishedLine("gbak:finishing, closing, and going home"));
    EXPECT_TRUE(db::isRestoreFinishedLine(" gbak:finishing, closing, and going home \r\n"));
    // Names in the output never pass for the end.
    EXPECT_FALSE(
        db::isRestoreFinishedLine("gbak:restoring table finishing, closing, and going home"));
    EXPECT_FALSE(db::isRestoreFinishedLine("gbak:    restoring privilege for user SYSDBA"));
    EXPECT_FALSE(db::isRestoreFinishedLine(""));
    EXPECT_TRUE(db::isDatabaseCreatedLine("gbak:created database /d/x.fdb, page_size 8192 bytes"));
    EXPECT_FALSE(db::isDatabaseCreatedLine("gbak:restoring table created database"));
}

// Lines after which gbak still reaches its end, with a base that must not be
// taken: a write on a full disk, an index left inactive and the base offline.
TEST(RestoreOutput, LinesThatSpoilTheBase) {
    const std::pair<const char*, bool> cases[] = {
        {"gbak: ERROR:I/O error during \"write\" operation for file \"/d/x.fdb\"", true},
        {" gbak: ERROR:    No space left on device\r\n", true},
        {"gbak:Database is not online due to failure to activate one or more indices.", true},
        {"gbak:cannot commit index T_S", false}, // the error lines that follow tell it
        {"gbak:restoring table ERROR", false},
        {"gbak:    restoring index ERROR_IDX", false},
        {"gbak:adjusting the ONLINE and FORCED WRITES flags", false},
        {"gbak:finishing, closing, and going home", false},
        {"", false},
    };
    for (const auto& [line, spoils] : cases)
        EXPECT_EQ(db::isRestoreFailureLine(line), spoils) << line;
}

TEST(RestoreCheck, ServerOfThisMachineAndCheckBase) {
    const std::vector<std::pair<ServiceSettings, bool>> cases = {
        {{false, "", "", "", ""}, true},
        {{true, "localhost/3050", "", "", ""}, true},
        {{true, "LocalHost/3051", "", "", ""}, true},
        {{true, "127.0.0.1/3050", "", "", ""}, true},
        {{true, "127.0.0.2/3050", "", "", ""}, false},
        {{true, "servidor/3050", "", "", ""}, false},
        {{true, "192.168.0.1/3050", "", "", ""}, false},
    };
    for (const auto& [s, local] : cases)
        EXPECT_EQ(db::serverIsThisMachine(s), local) << s.host;

    const std::string a = db::checkBaseName("C:\\ZOLT\\ZOLT2024.FDB");
    EXPECT_TRUE(a.starts_with("C:\\ZOLT\\ZOLT2024.FDB.tmp-")) << a;
    EXPECT_NE(a, db::checkBaseName("C:\\ZOLT\\ZOLT2024.FDB"));
}

// A restore goes beside the base only where this machine sees the server's
// file under the same full path: Windows drive letters and POSIX paths alike.
TEST(RestoreBeside, OnlyOnThisMachineAndByAFullPath) {
    const std::vector<std::pair<ServiceSettings, bool>> cases = {
        {{false, "", "", "", "C:\\ZOLT\\ARQ2024\\ZOLT2024.FDB"}, true},
        {{true, "localhost/3050", "", "", "c:/zolt/ZOLT2024.FDB"}, true},
        {{true, "127.0.0.1/3051", "", "", "/srv/zolt/ZOLT2024.FDB"}, true},
        {{true, "localhost", "", "", "\\\\srv\\zolt\\ZOLT2024.FDB"}, true},
        {{true, "10.0.0.5/3050", "", "", "C:\\ZOLT\\ZOLT2024.FDB"}, false},
        {{true, "localhost/3050", "", "", "ZOLT"}, false},         // an alias
        {{true, "localhost/3050", "", "", "ZOLT2024.FDB"}, false}, // relative
        {{true, "localhost/3050", "", "", "C:ZOLT2024.FDB"}, false},
        {{true, "localhost/3050", "", "", ""}, false},
    };
    for (const auto& [s, beside] : cases)
        EXPECT_EQ(db::canRestoreBeside(s), beside) << s.host << " " << s.database;

    // The kept base: its name, the date and the time, in that order.
    const std::string kept = db::keptBaseName("C:\\ZOLT\\ZOLT2024.FDB");
    ASSERT_TRUE(kept.starts_with("C:\\ZOLT\\ZOLT2024.FDB.antes-")) << kept;
    const std::string stamp = kept.substr(std::string("C:\\ZOLT\\ZOLT2024.FDB.antes-").size());
    EXPECT_EQ(stamp.size(), 15u) << stamp;
    EXPECT_EQ(stamp[8], '-') << stamp;
}

} // namespace
} // namespace vordex
