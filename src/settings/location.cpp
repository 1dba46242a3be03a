/*
 * Finds the folder whose settings file the program uses: the program's folder, or, when the
 * installation's ZOLT.INI marks Terminal Services, a per-user folder under the application-data
 * path, into which the program's copy is first copied. locateIniFolder copies and
 * locateIniFolderWithoutCopy only looks; getPastaIni first runs the hook set through
 * setAtivaAppExceptionHook. File names are resolved through IniFile, so any letter case of an
 * existing file counts.
 */
#include "settings/location.h"

#include "common/strutil.h"
#include "common/zoltini.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/toolconfig.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace vordex {

using strutil::lowerAscii;
using strutil::trim;
using strutil::upperAscii;

namespace {

// Kept in a function-local static; empty until setAtivaAppExceptionHook is called, and then
// getPastaIni skips calling it.
std::function<void()>& ativaAppExceptionHook() {
    static std::function<void()> hook;
    return hook;
}

// Bytes 1 to 32; NUL is excluded because splitFolder has already cut the text at the first NUL.
bool isControlOrBlank(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= ' ';
}

// Splits a folder into its parts at `sep`, as a delimited text list does: runs
// of blanks and control characters end a part, and a trailing separator
// yields a last, empty part.
std::vector<std::string> splitFolder(const std::string& s, char sep) {
    std::vector<std::string> parts;
    // Only the text before the first NUL is split.
    const std::size_t n = s.find('\0') == std::string::npos ? s.size() : s.find('\0');
    std::size_t i = 0;
    while (i < n && isControlOrBlank(s[i]))
        ++i;
    while (i < n) {
        std::size_t j = i;
        while (j < n && !isControlOrBlank(s[j]) && s[j] != sep)
            ++j;
        parts.push_back(s.substr(i, j - i));
        i = j;
        while (i < n && isControlOrBlank(s[i]))
            ++i;
        // With sep "/", "/opt/erp/Cid/bin/" gives "", "opt", "erp", "Cid", "bin", "": the leading
        // separator yields an empty first part and the trailing one an empty last part.
        if (i < n && s[i] == sep) {
            if (i + 1 == n)
                parts.emplace_back();
            do
                ++i;
            while (i < n && isControlOrBlank(s[i]));
        }
    }
    return parts;
}

// The name of the folder that holds the program's folder ("" when none).
std::string cityFolderName() {
    std::string dir = platform::programDir();
    // Turns spaces into underscores so that a folder name with spaces stays one part instead of
    // being split at its blanks.
    std::replace(dir.begin(), dir.end(), ' ', '_');
    const auto parts = splitFolder(trim(dir), platform::pathSeparator());
    // The third part from the end: with the parts traced above, index 6 - 3 = 3, "Cid".
    if (parts.size() > 2 && !trim(parts[parts.size() - 3]).empty())
        return parts[parts.size() - 3];
    return {};
}

bool inMakerDomain() {
    const std::string maker = upperAscii(trim(toolConfig().makerDomain));
    // A blank maker domain never matches, even when USERDOMAIN is blank too.
    return !maker.empty() && upperAscii(trim(getVariavelAmbiente("USERDOMAIN"))) == maker;
}

bool existsIn(const std::string& dir, const std::string& fileName) {
    return platform::fileExists(IniFile(dir + fileName).fileName());
}

} // namespace

void setAtivaAppExceptionHook(std::function<void()> hook) {
    ativaAppExceptionHook() = std::move(hook);
}

std::string getVariavelAmbiente(const std::string& name) {
    return platform::getEnv(name).value_or(std::string());
}

std::string getNomeExe() {
    const std::string path = platform::executablePath();
    const auto slash = path.find_last_of(std::string("/") + platform::pathSeparator());
    std::string name = lowerAscii(slash == std::string::npos ? path : path.substr(slash + 1));
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) {
        const std::string ext = name.substr(dot);
        // Removes every occurrence of the last extension: "app.exe" becomes "app", and "a.b.exe"
        // becomes "a.b".
        for (auto at = name.find(ext); at != std::string::npos; at = name.find(ext, at))
            name.erase(at, ext.size());
    }
    return trim(name);
}

std::string perUserFolder(bool cityFolder) {
    const std::string appData = platform::appDataValue();
    if (trim(appData).empty())
        return {};
    // The separator follows APPDATA's own style: "/" when it holds one, else "\\".
    const std::string sep = appData.find('/') != std::string::npos ? "/" : "\\";
    std::string folder = appData + sep + "Tavrosel" + sep;
    // The city folder is added for users in the maker's domain or when the installation asks for
    // it, and only when cityFolderName finds one.
    if (inMakerDomain() || cityFolder) {
        if (const std::string city = cityFolderName(); !city.empty())
            folder += city + sep;
    }
    return folder + "ZOLT_8" + sep;
}

namespace {

// The per-user settings folder of a Terminal Services station, or nullopt
// for any other station (its settings live in the program's folder).
std::optional<std::string> userCopyFolder(const std::string& programDir) {
    const IniFile installation(programDir + kSettingsFileName);
    // The switch is read from the program's folder; only a trimmed "S" enables it, and a missing
    // key reads as "N".
    if (trim(installation.readString(kSectionZolt, kKeyTerminalServices, "N")) != "S")
        return std::nullopt;
    const bool cityFolder = trim(installation.readString(kSectionZolt, kKeyCidadeExes, "N")) == "S";
    const std::string userDir = perUserFolder(cityFolder);
    // An empty folder would name the file relative to the working directory.
    if (userDir.empty())
        throw EInOutError("Unable to create directory: APPDATA is blank, so the per-user "
                          "settings folder has no path");
    return userDir;
}

} // namespace

std::string locateIniFolder(const std::string& fileName) {
    const std::string programDir = platform::programDir();
    const auto userDir = userCopyFolder(programDir);
    if (!userDir)
        return programDir;
    if (!existsIn(*userDir, fileName)) {
        if (!platform::forceDirs(*userDir))
            return programDir;
        const std::string source = IniFile(programDir + fileName).fileName();
        // Through IniFile, so a new copy of any case variant of ZOLT.INI is named ZOLT.INI.
        const std::string target = IniFile(*userDir + fileName).fileName();
        if (!platform::copyFileNoOverwrite(source, target))
            return programDir;
    }
    // Checked again after copying, so the per-user folder is returned only when the file is
    // actually there.
    return existsIn(*userDir, fileName) ? *userDir : programDir;
}

std::string locateIniFolderWithoutCopy(const std::string& fileName) {
    const std::string programDir = platform::programDir();
    const auto userDir = userCopyFolder(programDir);
    return userDir && existsIn(*userDir, fileName) ? *userDir : programDir;
}

std::string getPastaIni(const std::string& fileName) {
    // Skipped for the executable named norvak_servidor; getNomeExe has already lowered the name
    // and stripped its extension.
    if (getNomeExe() != "norvak_servidor" && ativaAppExceptionHook())
        ativaAppExceptionHook()();
    return locateIniFolder(fileName);
}

} // namespace vordex
