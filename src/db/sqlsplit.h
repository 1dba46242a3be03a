// Splits an SQL script into statements the way the script runner reads it:
// statements end at the terminator (";" until SET TERM changes it); the
// terminator inside comments, quoted strings, quoted names and q'{...}' strings
// does not count. SET TERM, COMMIT [WORK], ROLLBACK [WORK] and SET AUTODDL are
// commands of the runner itself, not statements for the server.
#pragma once

#include <string>
#include <vector>

namespace vordex::db {

struct ScriptCommand {
    enum class Kind { Sql, SetTerm, Commit, Rollback, Ignored };
    Kind kind = Kind::Sql;
    // Sql: the statement without its terminator, trimmed (comments kept).
    // SetTerm: the new terminator.
    std::string text;
    bool operator==(const ScriptCommand&) const = default;
};

// Words are separated by every byte up to the blank (control bytes included).

// Statements of a script in order. Empty statements (blanks or comments only)
// are left out; a last statement without terminator is kept.
std::vector<ScriptCommand> splitScript(const std::string& script);

// The first word of a statement, upper-cased (ASCII), its comments skipped;
// empty when it has none.
std::string firstWord(const std::string& statement);

} // namespace vordex::db
