/*
 * Runs parameterised SQL on a TFDConnection. markParameters scans the text once, skipping quoted
 * strings and comments, turning each :NAME into ? and collecting the names in order. runWithParams
 * binds each marker to the value of the same name, executes, and returns every row as text,
 * passing column names and values through fb::win1252ToUtf8 when fb::convertsCharset says the
 * connection's character set needs it. The connection's automatic transaction is ended after both
 * success and failure.
 */
#include "db/boundsql.h"

#include "db/fb/charset.h"
#include "db/fb/fb.h"
#include "db/textutil.h"
#include "errors/exceptions.h"

#include <cctype>

namespace vordex::db {

namespace {

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

} // namespace

const std::string& SqlRows::value(std::size_t r, const std::string& column) const {
    // Linear search on upper-cased names: the first matching column wins, and an unknown name
    // throws EDatabaseError instead of returning empty.
    const std::string wanted = upperAscii(column);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (upperAscii(columns[i]) == wanted)
            return rows.at(r).at(i);
    throw EDatabaseError(datasettext::fieldNotFound({}, column));
}

std::string markParameters(const std::string& sql, std::vector<std::string>& names) {
    std::string out;
    const std::size_t n = sql.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = sql[i];
        std::size_t end = i + 1;
        // Quoted text runs to a lone closing quote. A doubled quote is skipped as a pair, so
        // 'it''s' stays one token, and an unterminated quote runs to the end of the text.
        if (c == '\'' || c == '"') {
            while (end < n && !(sql[end] == c && (end + 1 >= n || sql[end + 1] != c)))
                end += sql[end] == c ? 2 : 1;
            end = end < n ? end + 1 : n;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            // A line comment stops before its newline, which the next pass copies as ordinary
            // text.
            end = sql.find('\n', i);
            end = end == std::string::npos ? n : end;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            end = sql.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
        } else if (c == ':' && i + 1 < n && isNameChar(sql[i + 1]) &&
                   (i == 0 || !isNameChar(sql[i - 1]))) {
            end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            names.push_back(sql.substr(i + 1, end - i - 1));
            out += '?';
            i = end;
            continue;
        }
        out.append(sql, i, end - i);
        i = end;
    }
    return out;
}

SqlRows runWithParams(TFDConnection& connection, const std::string& sql,
                      const std::vector<std::string>& names, const std::vector<SqlValue>& values) {
    connection.open();
    // Converted first, so that a fault is placed in the text as the caller wrote it.
    std::vector<std::string> markers;
    const std::string text = markParameters(
        fb::toConnectionText(connection.characterSet(), sql, fb::kSqlCommand), markers);
    const bool convert = fb::convertsCharset(connection.characterSet());
    std::vector<fb::Param> params;
    for (const std::string& m : markers) {
        // Every marker, repeats included, takes the first name equal to it without regard to ASCII
        // case; a name with no value at its position counts as missing.
        std::size_t k = 0;
        while (k < names.size() && upperAscii(names[k]) != upperAscii(m))
            ++k;
        if (k >= names.size() || k >= values.size())
            throw EFDException("Parameter '" + m + "' not found");
        fb::Param p;
        const SqlValue& v = values[k];
        if (const auto* s = std::get_if<std::string>(&v)) {
            p.kind = fb::Param::Kind::Text;
            p.text = fb::toConnectionText(connection.characterSet(), *s, "do parâmetro " + m);
        } else if (const auto* i = std::get_if<std::int64_t>(&v)) {
            p.kind = fb::Param::Kind::Int64;
            p.int64 = *i;
        } else if (const auto* d = std::get_if<double>(&v)) {
            p.kind = fb::Param::Kind::Double;
            p.dbl = *d;
        } else if (const auto* b = std::get_if<bool>(&v)) {
            p.kind = fb::Param::Kind::Boolean;
            p.boolean = *b;
        }
        // A std::monostate value matches no branch above, so its parameter is pushed as declared.
        params.push_back(std::move(p));
    }

    fb::Transaction& tr = connection.transactionForStatement();
    SqlRows result;
    try {
        fb::Statement st(connection.attachment(), tr, text);
        for (const auto& c : st.columns())
            result.columns.push_back(convert ? fb::win1252ToUtf8(c.name) : c.name);
        st.execute(params);
        while (st.fetch()) {
            auto& row = result.rows.emplace_back();
            for (std::size_t i = 0; i < result.columns.size(); ++i) {
                std::string v = st.text(i).value_or(std::string());
                row.push_back(convert ? fb::win1252ToUtf8(v) : v);
            }
        }
    } catch (...) {
        try {
            // Rolls back a transaction started for this statement before the original error is
            // rethrown.
            connection.statementDone(false);
        } catch (...) {
            // The statement's own error is the one to report.
        }
        throw;
    }
    connection.statementDone(true);
    return result;
}

} // namespace vordex::db
