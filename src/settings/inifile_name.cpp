// What IniFile does alike on every system: the file found without regard to
// the case of its name, and the refusal of line breaks in what is written.
#include "settings/inifile.h"
#include "settings/inifile_detail.h"

#include "common/strutil.h"
#include "errors/exceptions.h"
#include "platform/platform.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

namespace vordex {

namespace {

std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool holdsLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Why a line written as `key` "=" `value` would hold no key of that name for
// a read; nullptr when it would.
const char* keyThatCannotBeRead(std::string_view key, std::string_view value) {
    if (key.empty())
        return nullptr; // the line "=value": a key of no name, and read back as one
    if (key.front() == ';')
        return "a line that starts with \";\" is a comment";
    if (key.find('=') != std::string_view::npos)
        return "a key name ends at the first \"=\" of its line";
    if (key.front() == '[' &&
        (key.find(']') != std::string_view::npos || value.find(']') != std::string_view::npos))
        return "a line from \"[\" to a \"]\" is a section header";
    return nullptr;
}

std::string printable(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return s;
}

} // namespace

IniFile::IniFile(std::string path) : requested_(std::move(path)) {
    resolve();
}

void IniFile::resolve() const {
    const std::string dir = dirOf(requested_);
    const std::string name = requested_.substr(dir.size());
#ifndef _WIN32
    if (auto found = inifile::spellingFoundAtOnce(dir, name)) {
        path_ = std::move(*found);
        return;
    }
#endif
    // A link counts even when its file is missing: a write goes through it.
    for (const auto& entry : platform::listDir(dir.empty() ? std::string(".") : dir)) {
        std::error_code ec;
        if (strutil::equalNoCase(entry, name) &&
            (platform::fileExists(dir + entry) ||
             std::filesystem::is_symlink(std::filesystem::path(dir + entry), ec))) {
            path_ = dir + entry;
            return;
        }
    }
    path_ = strutil::equalNoCase(name, kSettingsFileName) ? dir + kSettingsFileName : requested_;
}

IniFile::State IniFile::state() const {
    resolve();
    if (!platform::fileExists(path_))
        return {State::Kind::Missing, {}};
    std::string why;
    const auto bytes = platform::readFile(path_, &why);
    if (!bytes)
        return {State::Kind::Unreadable, why};
    if (bytes->empty())
        return {State::Kind::Empty, {}};
    if (sectionExists("") || !readSections().empty())
        return {State::Kind::Settings, {}};
    return {State::Kind::NoSettings, {}};
}

namespace inifile {

// The spelling in capitals sorts before every other spelling of a name, so
// when that file exists it is the one the listing in resolve() would find, and
// a program folder of thousands of files need not be listed at every read. On
// a file system that does not tell spellings apart (a mounted Windows share)
// the small-letter spelling is the same file, and the listing alone tells the
// spelling on the disk.
std::optional<std::string> spellingFoundAtOnce(const std::string& dir, const std::string& name) {
    const std::string capitals = strutil::upperAscii(name);
    const std::string small = strutil::lowerAscii(name);
    if (capitals == small || !platform::fileExists(dir + capitals))
        return std::nullopt;
    if (!platform::fileExists(dir + small))
        return dir + capitals;
    std::error_code ec;
    const bool same = std::filesystem::equivalent(dir + capitals, dir + small, ec);
    if (ec || same)
        return std::nullopt;
    return dir + capitals;
}

std::string writeFailureMessage(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(std::filesystem::path(path), ec))
        return "Unable to write to " + path;
    const auto target = platform::writeTarget(path);
    if (!target)
        return "O arquivo de configuração " + path +
               " é um link simbólico que não leva a nenhum arquivo (os links formam um ciclo ou "
               "passam de " +
               std::to_string(platform::kMaxLinkChain) + "). Nada foi gravado.";
    const std::string folder = std::filesystem::path(*target).parent_path().string();
    if (!folder.empty() && !platform::dirExists(folder))
        return "O arquivo de configuração " + path + " é um link simbólico para " + *target +
               ", cuja pasta não existe (um compartilhamento não montado?). Nada foi gravado; o "
               "link foi mantido.";
    return "Unable to write to " + path;
}

std::string_view trimBlanks(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return s;
}

void refuseWhatCannotBeRead(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value) {
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        throw EArgumentException("A line break cannot be written into " + path + " (section [" +
                                 printable(section) + "], key " + printable(key) +
                                 "); nothing was written");
    if (const char* why = keyThatCannotBeRead(trimBlanks(key), value))
        throw EArgumentException("The key \"" + key + "\" cannot be written into " + path +
                                 " (section [" + section + "]): " + why + "; nothing was written");
}

} // namespace inifile

} // namespace vordex
