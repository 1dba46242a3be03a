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

// End of the piece of `s` that starts at `i`: a comment (`comment` set), a
// quoted string or name, a q'...' string, or else the one byte. `after` is the
// statement's text before `i`: a q'...' string starts only where no word
// character precedes it in the statement.
std::size_t pieceEnd(const std::string& s, std::size_t i, const std::string& after, bool& comment) {
    const std::size_t n = s.size();
    const char c = s[i];
    comment = false;
    if (c == '-' && i + 1 < n && s[i + 1] == '-') {
        comment = true;
        const std::size_t end = s.find('\n', i);
        return end == std::string::npos ? n : end;
    }
    if (c == '/' && i + 1 < n && s[i + 1] == '*') {
        comment = true;
        const std::size_t end = s.find("*/", i + 2);
        return end == std::string::npos ? n : end + 2;
    }
    if (c == '\'' || c == '"') {
        std::size_t end = i + 1;
        while (end < n) {
            if (s[end] == c) {
                if (end + 1 < n && s[end + 1] == c) {
                    end += 2; // doubled quote inside
                    continue;
                }
                return end + 1;
            }
            ++end;
        }
        return n;
    }
    if ((c == 'q' || c == 'Q') && i + 2 < n && s[i + 1] == '\'' &&
        (after.empty() || !isWordChar(after.back()))) {
        const char close = closingOf(s[i + 2]);
        std::size_t k = i + 3;
        while (k + 1 < n && !(s[k] == close && s[k + 1] == '\''))
            ++k;
        return k + 1 < n ? k + 2 : n;
    }
    return i + 1;
}

// Words of a statement without comments, in their own spelling. Every byte up
// to the blank separates words, as the system's trimming takes them all for
// blanks.
std::vector<std::string> words(const std::string& bare) {
    std::vector<std::string> out;
    std::string w;
    for (char c : bare) {
        if (strutil::isBlankOrControl(c)) {
            if (!w.empty())
                out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty())
        out.push_back(w);
    return out;
}

// A statement as read so far: as written, and without its comments (each
// comment becomes one blank).
struct Reading {
    std::string text;
    std::string bare;
    // Reads the piece of `s` at `i`; returns where the next one starts.
    std::size_t read(const std::string& s, std::size_t i) {
        bool comment = false;
        const std::size_t end = pieceEnd(s, i, text, comment);
        text.append(s, i, end - i);
        if (comment)
            bare += ' ';
        else
            bare.append(s, i, end - i);
        return end;
    }
};

ScriptCommand classify(const std::string& text, const std::string& bare) {
    std::vector<std::string> w = words(bare);
    std::vector<std::string> upper;
    for (const std::string& x : w)
        upper.push_back(upperAscii(x));
    if (upper.size() == 3 && upper[0] == "SET" && upper[1] == "TERM")
        return {ScriptCommand::Kind::SetTerm, w[2]}; // the terminator keeps its own spelling
    if ((upper.size() == 1 || (upper.size() == 2 && upper[1] == "WORK")) && upper[0] == "COMMIT")
        return {ScriptCommand::Kind::Commit, {}};
    if ((upper.size() == 1 || (upper.size() == 2 && upper[1] == "WORK")) && upper[0] == "ROLLBACK")
        return {ScriptCommand::Kind::Rollback, {}};
    if (upper.size() >= 2 && upper[0] == "SET" && upper[1] == "AUTODDL")
        return {ScriptCommand::Kind::Ignored, {}};
    return {ScriptCommand::Kind::Sql, trim(text)};
}

} // namespace

std::vector<ScriptCommand> splitScript(const std::string& script) {
    std::vector<ScriptCommand> out;
    std::string term = ";";
    Reading st;
    const std::size_t n = script.size();
    auto finish = [&] {
        if (!trim(st.bare).empty()) {
            ScriptCommand c = classify(st.text, st.bare);
            if (c.kind == ScriptCommand::Kind::SetTerm && !c.text.empty())
                term = c.text;
            out.push_back(std::move(c));
        }
        st = Reading();
    };
    std::size_t i = 0;
    while (i < n) {
        if (script.compare(i, term.size(), term) == 0) {
            i += term.size();
            finish();
            continue;
        }
        i = st.read(script, i);
    }
    finish();
    return out;
}

std::string firstWord(const std::string& statement) {
    Reading st;
    for (std::size_t i = 0; i < statement.size();)
        i = st.read(statement, i);
    const std::vector<std::string> w = words(st.bare);
    return w.empty() ? std::string() : upperAscii(w.front());
}

} // namespace vordex::db
