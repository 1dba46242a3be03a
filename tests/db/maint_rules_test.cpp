// Rules of the maintenance side without a server: the statement splitter, the
// log's list of left-out tables, SQL quoting and parameter markers.
#include "db/boundsql.h"
#include "db/logdb.h"
#include "db/sqlsplit.h"

#include <gtest/gtest.h>

namespace vordex {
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

TEST(TabelaIgnoraLog, ListRules) {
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
        EXPECT_EQ(tabelaIgnoraLogList(c.list, c.name), c.expected);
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

} // namespace
} // namespace vordex
