// The private-profile engine: the file is read into lines that keep their bytes
// as found on disk; a write changes, inserts or removes whole lines and puts the
// file back atomically. Only the lines a write touches are encoded anew.
#include "settings/inifile.h"
#include "settings/inifile_detail.h"

#include "common/strutil.h"

#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/textcodec.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace vordex {

using namespace std::string_view_literals;

namespace {

enum class Encoding { Ansi, Utf8, Utf16LE, Utf16BE };

// What a line means, after the rules of the Windows functions.
struct Entry {
    // Bare: a line without "=" (no key for a read; a write of its name fills
    // it in, as the Windows functions do).
    enum class Kind { Blank, Other, Header, Key, Bare } kind = Kind::Blank;
    std::string name;  // header, key or bare name
    std::string value; // key value, trimmed
};

struct Line {
    std::string content; // bytes of the line on disk, without its ending
    std::string ending;  // bytes of the ending ("" for a last line without one)
    Entry entry;
};

struct Document {
    Encoding encoding = Encoding::Ansi;
    std::string bom;
    std::vector<Line> lines;
    std::string tail; // an odd last byte of a UTF-16 file, kept as found
};

// Lines [begin, end) follow the header line `header` (npos: the keys before the
// first header, section "").
struct Section {
    std::size_t header;
    std::size_t begin;
    std::size_t end;
};

constexpr auto npos = std::string::npos;

using inifile::trimBlanks;

// ---- encoding ---------------------------------------------------------------

std::size_t unitSize(Encoding e) {
    return (e == Encoding::Utf16LE || e == Encoding::Utf16BE) ? 2 : 1;
}

unsigned unitAt(const std::string& bytes, std::size_t off, Encoding e) {
    const auto b = [&](std::size_t k) { return unsigned(static_cast<unsigned char>(bytes[k])); };
    switch (e) {
    case Encoding::Utf16LE:
        return b(off) | (b(off + 1) << 8);
    case Encoding::Utf16BE:
        return (b(off) << 8) | b(off + 1);
    default:
        return b(off);
    }
}

std::string decode(std::string_view bytes, Encoding e) {
    switch (e) {
    case Encoding::Ansi:
        return codec::cp1252ToUtf8(bytes);
    case Encoding::Utf8:
        return codec::validUtf8(bytes);
    default: {
        std::u16string units;
        const std::string s(bytes);
        for (std::size_t k = 0; k + 1 < s.size(); k += 2)
            units += char16_t(unitAt(s, k, e));
        return codec::utf16ToUtf8(units);
    }
    }
}

std::string encode(std::string_view text, Encoding e) {
    switch (e) {
    case Encoding::Ansi:
        return codec::utf8ToCp1252(text);
    case Encoding::Utf8:
        return codec::validUtf8(text);
    default: {
        std::string out;
        for (char16_t u : codec::utf8ToUtf16(text)) {
            const char hi = char(u >> 8), lo = char(u & 0xFF);
            out += e == Encoding::Utf16LE ? lo : hi;
            out += e == Encoding::Utf16LE ? hi : lo;
        }
        return out;
    }
    }
}

// ---- reading the lines ------------------------------------------------------

std::string_view cutAtNul(std::string_view text) {
    if (auto nul = text.find('\0'); nul != npos)
        return text.substr(0, nul);
    return text;
}

Entry classify(std::string_view line) {
    Entry entry;
    // A header runs to the last "]" of the whole line; a NUL inside ends its
    // name there. On any other line a NUL ends what the line holds.
    const std::string_view whole = trimBlanks(line);
    if (!whole.empty() && whole.front() == '[') {
        if (auto close = whole.rfind(']'); close != npos) {
            entry.kind = Entry::Kind::Header;
            entry.name = std::string(trimBlanks(cutAtNul(whole.substr(1, close - 1))));
            return entry;
        }
    }
    const std::string_view text = trimBlanks(cutAtNul(line));
    if (text.empty())
        return entry;
    entry.kind = Entry::Kind::Other;
    if (text.front() == ';')
        return entry;
    const auto eq = text.find('=');
    if (eq == npos) {
        entry.kind = Entry::Kind::Bare;
        entry.name = std::string(text);
        return entry;
    }
    entry.kind = Entry::Kind::Key;
    entry.name = std::string(trimBlanks(text.substr(0, eq)));
    entry.value = std::string(trimBlanks(text.substr(eq + 1)));
    return entry;
}

Encoding detectEncoding(const std::string& bytes, std::string& bom) {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bom = bytes.substr(0, 3);
        return Encoding::Utf8;
    }
    if (bytes.starts_with("\xFF\xFE")) {
        bom = bytes.substr(0, 2);
        return Encoding::Utf16LE;
    }
    if (bytes.starts_with("\xFE\xFF")) {
        bom = bytes.substr(0, 2);
        return Encoding::Utf16BE;
    }
    return Encoding::Ansi;
}

// Splits at CR LF, LF or a lone CR (in code units of the file's encoding).
Document parse(const std::string& bytes) {
    Document doc;
    doc.encoding = detectEncoding(bytes, doc.bom);
    const std::size_t us = unitSize(doc.encoding);
    std::size_t end = bytes.size();
    if ((end - doc.bom.size()) % us != 0) {
        doc.tail = bytes.substr(end - 1);
        --end;
    }
    std::size_t pos = doc.bom.size();
    while (pos < end) {
        std::size_t k = pos, endingSize = 0;
        for (; k < end; k += us) {
            const unsigned u = unitAt(bytes, k, doc.encoding);
            if (u == '\n') {
                endingSize = us;
                break;
            }
            if (u == '\r') {
                const bool crlf = k + us < end && unitAt(bytes, k + us, doc.encoding) == '\n';
                endingSize = crlf ? 2 * us : us;
                break;
            }
        }
        Line line;
        line.content = bytes.substr(pos, k - pos);
        line.ending = bytes.substr(k, endingSize);
        line.entry = classify(decode(line.content, doc.encoding));
        doc.lines.push_back(std::move(line));
        pos = k + endingSize;
    }
    return doc;
}

Line makeLine(const std::string& text, Encoding e) {
    return Line{encode(text, e), encode("\r\n", e), classify(text)};
}

std::string serialize(const Document& doc) {
    std::string out = doc.bom;
    for (const auto& line : doc.lines)
        out += line.content + line.ending;
    return out + doc.tail;
}

// ---- finding sections and keys ----------------------------------------------

std::optional<Section> findSection(const Document& doc, std::string_view name) {
    const auto& lines = doc.lines;
    auto nextHeader = [&](std::size_t from) {
        while (from < lines.size() && lines[from].entry.kind != Entry::Kind::Header)
            ++from;
        return from;
    };
    if (name.empty())
        return Section{npos, 0, nextHeader(0)};
    for (std::size_t i = nextHeader(0); i < lines.size(); i = nextHeader(i + 1))
        if (strutil::equalNoCase(lines[i].entry.name, name))
            return Section{i, i + 1, nextHeader(i + 1)};
    return std::nullopt;
}

// The first key line of that name; with `orBare`, also a bare line of it
// (where a write goes).
std::size_t findKey(const Document& doc, const Section& sec, std::string_view key,
                    bool orBare = false) {
    for (std::size_t i = sec.begin; i < sec.end; ++i) {
        const Entry& e = doc.lines[i].entry;
        const bool named = e.kind == Entry::Kind::Key || (orBare && e.kind == Entry::Kind::Bare);
        if (named && strutil::equalNoCase(e.name, key))
            return i;
    }
    return npos;
}

// Where a new key of the section goes: after its last non-blank line.
std::size_t insertionPoint(const Document& doc, const Section& sec) {
    std::size_t at = sec.header == npos ? 0 : sec.header + 1;
    for (std::size_t i = sec.begin; i < sec.end; ++i)
        if (doc.lines[i].entry.kind != Entry::Kind::Blank)
            at = i + 1;
    return at;
}

void insertLines(Document& doc, std::size_t at, std::vector<Line> lines) {
    if (at > 0 && doc.lines[at - 1].ending.empty())
        doc.lines[at - 1].ending = encode("\r\n", doc.encoding);
    doc.lines.insert(doc.lines.begin() + std::ptrdiff_t(at), std::make_move_iterator(lines.begin()),
                     std::make_move_iterator(lines.end()));
}

std::string stripQuotes(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// The Windows functions drop the trailing spaces of the default they are
// given (all but its first character); then its quotes go as a value's do.
std::string defaultAsGiven(const std::string& def) {
    std::size_t n = def.size();
    while (n > 1 && def[n - 1] == ' ')
        --n;
    return def.substr(0, n);
}

} // namespace

namespace {

// What the outermost IniReadScope of this thread keeps: each file's parse by
// the name it was asked for, with the spelling found for it.
struct KeptRead {
    std::string path;
    std::shared_ptr<const inifile::Parsed> parsed;
};
using KeptReads = std::unordered_map<std::string, KeptRead>;
thread_local KeptReads* t_keptReads = nullptr;

// A write changes what a kept parse shows: all are dropped.
void dropKeptReads() {
    if (t_keptReads)
        t_keptReads->clear();
}

// One change of the file, in turn with every other write of its folder: the
// document as it is now goes to `change`, which changes it and says whether
// there is anything to write. Throws EIniFileException when the file cannot be
// read or written.
template <class Change> void update(const std::string& path, Change&& change) {
    const bool ok = platform::updateFileAtomic(
        path, [&](const std::optional<std::string>& bytes) -> std::optional<std::string> {
            Document doc = bytes ? parse(*bytes) : Document{};
            if (!change(doc))
                return std::nullopt;
            return serialize(doc);
        });
    dropKeptReads();
    if (!ok)
        throw EIniFileException(inifile::writeFailureMessage(path));
}

} // namespace

// A document for reads, with its first sections and keys found by name: at
// once when indexed (a document kept by a read scope), else by a scan. Both
// give the first section of a name and the first key of a name in it.
namespace inifile {

namespace {

// Names compared as the Windows functions compare them (ASCII case ignored),
// hashed alike, without a lower-case copy of each.
struct NoCaseHash {
    std::size_t operator()(std::string_view s) const {
        std::size_t h = 14695981039346656037ull; // FNV-1a
        for (char c : s) {
            h ^= static_cast<unsigned char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
            h *= 1099511628211ull;
        }
        return h;
    }
};
struct NoCaseEqual {
    bool operator()(std::string_view a, std::string_view b) const {
        return strutil::equalNoCase(a, b);
    }
};
// Names as views into the document's own lines, which never change.
template <class T> using ByName = std::unordered_map<std::string_view, T, NoCaseHash, NoCaseEqual>;

} // namespace

class Parsed {
public:
    Parsed(Document doc, bool indexed) : doc_(std::move(doc)) {
        if (indexed)
            buildIndex();
    }

    const Document& doc() const { return doc_; }

    std::optional<Section> section(std::string_view name) const {
        if (!indexed_)
            return findSection(doc_, name);
        const auto it = sections_.find(name);
        if (it == sections_.end())
            return std::nullopt;
        return it->second;
    }

    // The first key line of that name in a section that section() gave.
    std::size_t key(const Section& sec, std::string_view name) const {
        if (!indexed_)
            return findKey(doc_, sec, name);
        const auto keys = keys_.find(sec.header);
        if (keys == keys_.end())
            return npos;
        const auto it = keys->second.find(name);
        return it == keys->second.end() ? npos : it->second;
    }

private:
    void buildIndex() {
        indexed_ = true;
        const auto& lines = doc_.lines;
        // The keys before the first header (section ""), then each header's.
        Section sec{npos, 0, 0};
        for (std::size_t i = 0;; ++i) {
            if (i < lines.size() && lines[i].entry.kind != Entry::Kind::Header)
                continue;
            sec.end = i;
            const std::string_view name =
                sec.header == npos ? std::string_view() : lines[sec.header].entry.name;
            // Only the first section of a name is ever read ("[]" is never "").
            if ((sec.header == npos || !name.empty()) && sections_.emplace(name, sec).second) {
                auto& keys = keys_[sec.header];
                for (std::size_t k = sec.begin; k < sec.end; ++k)
                    if (lines[k].entry.kind == Entry::Kind::Key)
                        keys.emplace(lines[k].entry.name, k);
            }
            if (i == lines.size())
                return;
            sec = Section{i, i + 1, 0};
        }
    }

    Document doc_;
    bool indexed_ = false;
    ByName<Section> sections_;
    std::unordered_map<std::size_t, ByName<std::size_t>> keys_;
};

} // namespace inifile

IniReadScope::IniReadScope() {
    if (!t_keptReads) {
        t_keptReads = new KeptReads;
        outermost_ = true;
    }
}

IniReadScope::~IniReadScope() {
    if (outermost_) {
        delete t_keptReads;
        t_keptReads = nullptr;
    }
}

std::shared_ptr<const inifile::Parsed> IniFile::parsed() const {
    if (t_keptReads) {
        if (const auto it = t_keptReads->find(requested_); it != t_keptReads->end()) {
            path_ = it->second.path;
            return it->second.parsed;
        }
    }
    resolve();
    // The same file asked for under another name (or spelling).
    if (t_keptReads) {
        if (const auto it = t_keptReads->find(path_); it != t_keptReads->end()) {
            const KeptRead kept = it->second;
            t_keptReads->insert_or_assign(requested_, kept);
            return kept.parsed;
        }
    }
    // A missing file reads as empty, and is looked for again at the next read.
    if (!platform::fileExists(path_))
        return std::make_shared<const inifile::Parsed>(Document{}, false);
    auto bytes = platform::readFile(path_);
    if (!bytes)
        return nullptr;
    auto p = std::make_shared<const inifile::Parsed>(parse(*bytes), t_keptReads != nullptr);
    if (t_keptReads) {
        t_keptReads->insert_or_assign(requested_, KeptRead{path_, p});
        t_keptReads->insert_or_assign(path_, KeptRead{path_, p});
    }
    return p;
}

namespace {

// A parsed file and the first section of a name in it; nullopt when the file
// cannot be read or holds no such section.
struct Found {
    std::shared_ptr<const inifile::Parsed> file;
    Section sec;
    const Document& doc() const { return file->doc(); }
};

std::optional<Found> findIn(std::shared_ptr<const inifile::Parsed> file, std::string_view section) {
    if (!file)
        return std::nullopt;
    const auto sec = file->section(trimBlanks(section));
    if (!sec)
        return std::nullopt;
    return Found{std::move(file), *sec};
}

// A stored value (or a default) as a read gives it.
std::string asRead(const std::string& value) {
    return codec::cutToUtf16Units(stripQuotes(value), IniFile::maxValueLength);
}

} // namespace

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    const auto f = findIn(parsed(), section);
    const auto at = f ? f->file->key(f->sec, trimBlanks(key)) : npos;
    if (at == npos)
        return asRead(defaultAsGiven(def));
    return asRead(f->doc().lines[at].entry.value);
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    resolve();
    inifile::refuseWhatCannotBeRead(path_, section, key, value);
    const std::string sectionName(trimBlanks(section));
    const std::string keyName(trimBlanks(key));
    update(path_, [&](Document& doc) {
        const auto sec = findSection(doc, sectionName);
        if (!sec) {
            insertLines(doc, doc.lines.size(),
                        {makeLine("[" + sectionName + "]", doc.encoding),
                         makeLine(keyName + "=" + value, doc.encoding)});
        } else if (const auto at = findKey(doc, *sec, keyName, true); at != npos) {
            const Entry& e = doc.lines[at].entry;
            // The value already stored: the file stays as it is, byte for byte.
            if (e.kind == Entry::Kind::Key &&
                e.value == decode(encode(trimBlanks(value), doc.encoding), doc.encoding))
                return false;
            doc.lines[at] = makeLine(e.name + "=" + value, doc.encoding);
        } else {
            insertLines(doc, insertionPoint(doc, *sec),
                        {makeLine(keyName + "=" + value, doc.encoding)});
        }
        return true;
    });
}

bool IniFile::sectionExists(const std::string& section) const {
    const auto f = findIn(parsed(), section);
    if (!f)
        return false;
    if (f->sec.header != npos)
        return true;
    for (std::size_t i = f->sec.begin; i < f->sec.end; ++i)
        if (f->doc().lines[i].entry.kind == Entry::Kind::Key)
            return true;
    return false;
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    const auto f = findIn(parsed(), section);
    return f && f->file->key(f->sec, trimBlanks(key)) != npos;
}

std::vector<std::string> IniFile::readSectionKeys(const std::string& section) const {
    std::vector<std::string> keys;
    const auto f = findIn(parsed(), section);
    if (!f)
        return keys;
    for (std::size_t i = f->sec.begin; i < f->sec.end; ++i) {
        const Entry& e = f->doc().lines[i].entry;
        if (e.kind == Entry::Kind::Key && f->file->key(f->sec, e.name) == i)
            keys.push_back(e.name); // the first of its name
    }
    return keys;
}

std::vector<std::pair<std::string, std::string>>
IniFile::readSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    const auto f = findIn(parsed(), section);
    if (!f)
        return values;
    for (std::size_t i = f->sec.begin; i < f->sec.end; ++i) {
        const Entry& e = f->doc().lines[i].entry;
        if (e.kind == Entry::Kind::Key && f->file->key(f->sec, e.name) == i)
            values.emplace_back(e.name, asRead(e.value)); // the first of its name
    }
    return values;
}

std::vector<std::string> IniFile::readSections() const {
    std::vector<std::string> names;
    const auto file = parsed();
    if (!file)
        return names;
    inifile::ByName<bool> seen;
    for (const auto& line : file->doc().lines)
        if (line.entry.kind == Entry::Kind::Header && seen.emplace(line.entry.name, true).second)
            names.push_back(line.entry.name); // the first of its name
    return names;
}

void IniFile::eraseSection(const std::string& section) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    update(path_, [&](Document& doc) {
        const auto sec = findSection(doc, trimBlanks(section));
        if (!sec)
            return false;
        const std::size_t from = sec->header == npos ? sec->begin : sec->header;
        if (from == sec->end)
            return false;
        doc.lines.erase(doc.lines.begin() + std::ptrdiff_t(from),
                        doc.lines.begin() + std::ptrdiff_t(sec->end));
        return true;
    });
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    update(path_, [&](Document& doc) {
        const auto sec = findSection(doc, trimBlanks(section));
        if (!sec)
            return false;
        const auto at = findKey(doc, *sec, trimBlanks(key), true);
        if (at == npos)
            return false;
        doc.lines.erase(doc.lines.begin() + std::ptrdiff_t(at));
        return true;
    });
}

} // namespace vordex
