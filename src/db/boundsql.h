// Statements with named input parameters (":NAME") on a TFDConnection. The
// values travel apart from the SQL text, so nothing in them can change what the
// statement does.
#pragma once

#include "db/connection.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vordex::db {

// A parameter value; its kind gives the parameter's type.
using SqlValue = std::variant<std::monostate, std::string, std::int64_t, double, bool>;

struct SqlRows {
    std::vector<std::string> columns;
    std::vector<std::vector<std::string>> rows; // NULL as ""
    // Value of a column by name (ASCII case ignored) in row `r`.
    const std::string& value(std::size_t r, const std::string& column) const;
};

// The SQL with each ":NAME" outside quotes and comments replaced by "?", and the
// names in order of appearance.
std::string markParameters(const std::string& sql, std::vector<std::string>& names);

// Runs `sql` on the connection (opened when needed, in its transaction or an
// automatic one). Each ":NAME" takes the value at the same position in `names`
// (ASCII case ignored). A marker without a value raises EFDException.
SqlRows runWithParams(TFDConnection& connection, const std::string& sql,
                      const std::vector<std::string>& names, const std::vector<SqlValue>& values);

} // namespace vordex::db
