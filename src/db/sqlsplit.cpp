#include "db/sqlsplit.h"

#include "db/textutil.h"

#include <cctype>

namespace vordex::db {

namespace {

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
}

char closingOf(char open) {
    switch (open) {
    case '(':
        return ')';
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    default:
        return open;
    }
}

// Words of a statement without comments, upper-cased (ASCII), split at blanks.
std::vector<std::string> words(const std::string& bare) {
    std::vector<std::string> out;
    std::string w;
    for (char c : bare) {
        if (static_cast<unsigned char>(c) <= ' ') {
            if (!w.empty())
                out.push_back(upperAscii(w));
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(upperAscii(w));
    return out;
}

ScriptCommand classify(const std::string& text, const std::string& bare) {
    const std::vector<std::string> w = words(bare);
    if (w.size() == 3 && w[0] == "SET" && w[1] == "TERM") {
        // The terminator keeps its own spelling.
        const std::string t = trim(bare);
        return {ScriptCommand::Kind::SetTerm, trim(t.substr(t.find_last_of(" \t\r\n") + 1))};
    }
    if ((w.size() == 1 || (w.size() == 2 && w[1] == "WORK")) && w[0] == "COMMIT")
        return {ScriptCommand::Kind::Commit, {}};
    if ((w.size() == 1 || (w.size() == 2 && w[1] == "WORK")) && w[0] == "ROLLBACK")
        return {ScriptCommand::Kind::Rollback, {}};
    if (w.size() >= 2 && w[0] == "SET" && w[1] == "AUTODDL")
        return {ScriptCommand::Kind::Ignored, {}};
    return {ScriptCommand::Kind::Sql, trim(text)};
}

} // namespace

std::vector<ScriptCommand> splitScript(const std::string& script) {
    std::vector<ScriptCommand> out;
    std::string term = ";";
    std::string text; // statement as written
    std::string bare; // the same without comments
    const std::size_t n = script.size();
    auto finish = [&] {
        if (!trim(bare).empty()) {
            ScriptCommand c = classify(text, bare);
            if (c.kind == ScriptCommand::Kind::SetTerm && !c.text.empty())
                term = c.text;
            out.push_back(std::move(c));
        }
        text.clear();
        bare.clear();
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = script[i];
        if (script.compare(i, term.size(), term) == 0) {
            i += term.size();
            finish();
            continue;
        }
        std::size_t end = i + 1; // end of the piece that starts at i
        bool comment = false;
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            end = script.find('\n', i);
            end = end == std::string::npos ? n : end;
            comment = true;
        } else if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            end = script.find("*/", i + 2);
            end = end == std::string::npos ? n : end + 2;
            comment = true;
        } else if (c == '\'' || c == '"') {
            end = i + 1;
            while (end < n) {
                if (script[end] == c) {
                    if (end + 1 < n && script[end + 1] == c) {
                        end += 2; // doubled quote inside
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if ((c == 'q' || c == 'Q') && i + 2 < n && script[i + 1] == '\'' &&
                   (i == 0 || !isWordChar(script[i - 1]))) {
            const char close = closingOf(script[i + 2]);
            std::size_t k = i + 3;
            while (k + 1 < n && !(script[k] == close && script[k + 1] == '\''))
                ++k;
            end = k + 1 < n ? k + 2 : n;
        }
        text.append(script, i, end - i);
        if (comment)
            bare += ' ';
        else
            bare.append(script, i, end - i);
        i = end;
    }
    finish();
    return out;
}

} // namespace vordex::db
