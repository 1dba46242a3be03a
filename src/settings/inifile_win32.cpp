// IniFile on Windows: every read and write goes through the system's
// private-profile functions, as the ERP's own programs do, so that both read
// every file the same way. What the class adds: the file name found without
// regard to case, and the refusal of line breaks in what is written.
#include "settings/inifile.h"
#include "settings/inifile_detail.h"

#include "common/strutil.h"

#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/profile_win32.h"

#include <algorithm>
#include <string_view>

namespace vordex {

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    resolve();
    return winprofile::readString(path_, section, key, def);
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    resolve();
    inifile::refuseWhatCannotBeRead(path_, section, key, value);
    if (!winprofile::writeString(path_, section, key, value))
        throw EIniFileException(inifile::writeFailureMessage(path_));
}

bool IniFile::sectionExists(const std::string& section) const {
    resolve();
    const std::string name(inifile::trimBlanks(section));
    if (name.empty())
        return !winprofile::sectionKeys(path_, "").empty();
    const auto names = winprofile::sectionNames(path_);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& n) { return strutil::equalNoCase(n, name); });
}

bool IniFile::valueExists(const std::string& section, const std::string& key) const {
    const auto keys = readSectionKeys(section);
    const std::string name(inifile::trimBlanks(key));
    return std::any_of(keys.begin(), keys.end(),
                       [&](const std::string& k) { return strutil::equalNoCase(k, name); });
}

std::vector<std::string> IniFile::readSectionKeys(const std::string& section) const {
    resolve();
    std::vector<std::string> keys;
    for (const auto& k : winprofile::sectionKeys(path_, section))
        if (std::none_of(keys.begin(), keys.end(),
                         [&](const std::string& seen) { return strutil::equalNoCase(seen, k); }))
            keys.push_back(k); // the first of its name
    return keys;
}

// One call per key, as the ERP reads them (the section's raw lines that
// GetPrivateProfileSectionW gives would need the value rules redone here).
std::vector<std::pair<std::string, std::string>>
IniFile::readSection(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> values;
    for (const auto& k : readSectionKeys(section))
        values.emplace_back(k, readString(section, k, ""));
    return values;
}

std::vector<std::string> IniFile::readSections() const {
    resolve();
    std::vector<std::string> names;
    for (const auto& n : winprofile::sectionNames(path_))
        if (std::none_of(names.begin(), names.end(),
                         [&](const std::string& seen) { return strutil::equalNoCase(seen, n); }))
            names.push_back(n); // the first of its name
    return names;
}

void IniFile::eraseSection(const std::string& section) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    if (!winprofile::eraseSection(path_, section))
        throw EIniFileException(inifile::writeFailureMessage(path_));
}

// Every read asks the system (see IniReadScope).
IniReadScope::IniReadScope() = default;
IniReadScope::~IniReadScope() = default;

void IniFile::deleteKey(const std::string& section, const std::string& key) {
    resolve();
    if (!platform::fileExists(path_))
        return;
    if (!winprofile::deleteKey(path_, section, key))
        throw EIniFileException(inifile::writeFailureMessage(path_));
}

} // namespace vordex
