// IniFile on Windows: every read and write goes through the system's
// private-profile functions, as the ERP's own programs do, so that both read
// every file the same way. What the class adds: the file name found without
// regard to case, and the refusal of line breaks in what is written.
#include "settings/inifile.h"

#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/profile_win32.h"

#include <algorithm>
#include <string_view>

namespace vordex {

namespace {

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool equalNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

std::string trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// The functions write a CR or LF as it is: new lines, even a new section, in
// the ERP's file. Such a name or value is refused before anything is written.
bool holdsLineBreak(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string printable(std::string s) {
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0')
            c = ' ';
    return s;
}

std::string dirOf(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void refuseLineBreaks(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& value) {
    if (holdsLineBreak(section) || holdsLineBreak(key) || holdsLineBreak(value))
        throw EArgumentException("A line break cannot be written into " + path + " (section [" +
                                 printable(section) + "], key " + printable(key) +
                                 "); nothing was written");
}

} // namespace

IniFile::IniFile(std::string path) : requested_(std::move(path)) {
    resolve();
}

void IniFile::resolve() const {
    const std::string dir = dirOf(requested_);
    const std::string name = requested_.substr(dir.size());
    for (const auto& entry : platform::listDir(dir.empty() ? std::string(".") : dir)) {
        if (equalNoCase(entry, name) && platform::fileExists(dir + entry)) {
            path_ = dir + entry;
            return;
        }
    }
    path_ = equalNoCase(name, "ZOLT.INI") ? dir + "ZOLT.INI" : requested_;
}

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    resolve();
    return winprofile::readString(path_, section, key, def);
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    resolve();
    refuseLineBreaks(path_, section, key, value);
    if (!winprofile::writeString(path_, section, key, value))
        throw EIniFileException("Unable to write to " + path_);
}

bool IniFile::sectionExists(const std::string& section) const {
    resolve();
    const std::string name = trimBlanks(section);
    if (name.empty())
        return !winprofile::sectionKeys(path_, "").empty();
    const auto names = winprofile::sectionNames(path_);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return equalNoCase(n, name); });
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    const auto keys = readSectionKeys(section);
    const std::string name = trimBlanks(key);
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return equalNoCase(k, name); });
}

std::vector<std::string> IniFile::readSectionKeys(const std::string& section) const {
    resolve();
    std::vector<std::string> keys;
    for (const auto& k : winprofile::sectionKeys(path_, section))
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const std::string& seen) { return equalNoCase(seen, k); }))
            keys.push_back(k); // the first of its name
    return keys;
}

void IniFile::eraseSection(const std::string& section) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    if (!winprofile::eraseSection(path_, section))
        throw EIniFileException("Unable to write to " + path_);
}

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    if (!winprofile::deleteKey(path_, section, key))
        throw EIniFileException("Unable to write to " + path_);
}

} // namespace vordex
