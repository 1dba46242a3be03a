/*
 * Builds the path of each profile's system folder from the profiles folder, the path tail and
 * facts about the running process. It also splits a path into its parts below a base and writes
 * the one batch line that deletes a folder, for cmd or for sh. processRule gathers the process
 * values once, and pastaSistemaUsuario and cityFolder read them. The line builders refuse any path
 * a single line cannot carry.
 */
#include "cleanup/rule.h"

#include "common/strutil.h"
#include "platform/platform.h"
#include "settings/location.h"
#include "settings/toolconfig.h"

#include <algorithm>

namespace vordex::cleanup {

using strutil::trim;
using strutil::upperAscii;

namespace {

bool hasLineBreak(const std::string& s) {
    // The length 3 keeps the NUL in the searched set; the literal alone would end at it.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A batch line names the folder itself, not "folder/": for a link at the end
// the link is what goes.
std::string withoutTrailingSeparator(std::string folder) {
    // The size check keeps a lone "/" root. "C:\a\b\\" becomes "C:\a\b".
    while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/'))
        folder.pop_back();
    return folder;
}

} // namespace

FolderRule processRule(const std::string& pastaUsrWin, const std::string& compPastaUsrWin) {
    FolderRule r;
    r.pastaUsrWin = pastaUsrWin;
    r.compPastaUsrWin = compPastaUsrWin;
    const std::string maker = upperAscii(trim(toolConfig().makerDomain));
    // An empty configured domain never matches, even when USERDOMAIN is empty too.
    r.makerDomain = !maker.empty() && upperAscii(trim(getVariavelAmbiente("USERDOMAIN"))) == maker;
    r.programFolder = platform::programDir();
    r.programSeparator = platform::pathSeparator();
    return r;
}

std::string cityFolder(const std::string& programFolder, char separator) {
    std::string folder = programFolder;
    // Spaces become "_" before trimming, so trim no longer removes leading or trailing spaces.
    std::replace(folder.begin(), folder.end(), ' ', '_');
    folder = trim(folder);
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // With end at npos, substr takes the rest. "C:\Apps\Lisboa\Tool\" splits into "C:", "Apps",
    // "Lisboa", "Tool" and "", so the third part from the end is "Lisboa".
    for (;;) {
        const auto end = folder.find(separator, start);
        parts.push_back(folder.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (parts.size() > 2)
        return trim(parts[parts.size() - 3]);
    return {};
}

std::string pastaSistemaUsuario(const FolderRule& rule, const std::string& name) {
    std::string p = rule.pastaUsrWin + trim(name) + rule.compPastaUsrWin;
    // A blank path is returned without the fixed folders added.
    if (trim(p).empty())
        return p;
    const std::string s = p.find('/') != std::string::npos ? "/" : "\\";
    p += s + "Tavrosel" + s;
    // The city folder goes between the two fixed folders, and only when the domain matched and a
    // city exists.
    if (rule.makerDomain) {
        if (const std::string city = cityFolder(rule.programFolder, rule.programSeparator);
            !city.empty())
            p += city + s;
    }
    return p + "ZOLT_8" + s;
}

std::optional<std::vector<std::string>>
partsBelow(const std::string& base, const std::string& folder, const std::string& separators) {
    // The base must end with a separator, so that the prefix test stops at a whole part.
    if (base.empty() || separators.find(base.back()) == std::string::npos ||
        folder.compare(0, base.size(), base) != 0)
        return std::nullopt;
    std::vector<std::string> parts;
    std::string part;
    // Going up to size() flushes the last part, and empty parts from doubled separators are
    // dropped. Base "C:\Users\" and "C:\Users\ana\\x\" give "ana" and "x".
    for (std::size_t i = base.size(); i <= folder.size(); ++i) {
        if (i == folder.size() || separators.find(folder[i]) != std::string::npos) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
        } else {
            part += folder[i];
        }
    }
    // A folder equal to the base has no parts and counts as not below it.
    if (parts.empty())
        return std::nullopt;
    return parts;
}

std::optional<std::string> cmdBatchLine(std::string folder) {
    folder = withoutTrailingSeparator(std::move(folder));
    // A double quote would end the quoted argument early.
    if (hasLineBreak(folder) || folder.find('"') != std::string::npos)
        return std::nullopt;
    std::string doubled;
    for (char c : folder) {
        doubled += c;
        // cmd expands %NAME% in batch files, so "C:\a%b" is written as RD "C:\a%%b" /s /q.
        if (c == '%')
            doubled += '%';
    }
    return "RD \"" + doubled + "\" /s /q";
}

std::optional<std::string> shBatchLine(std::string folder) {
    folder = withoutTrailingSeparator(std::move(folder));
    if (hasLineBreak(folder))
        return std::nullopt;
    // Inside single quotes sh takes every character as it is. A ' closes the quote, adds \' and
    // reopens it, so O'Neil becomes 'O'\''Neil'.
    std::string quoted = "'";
    for (char c : folder) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    // The "--" keeps a path that begins with "-" from being read as an option.
    return "rm -rf -- " + quoted + "'";
}

std::string cmdInterpreter(const std::string& programFolder,
                           const std::function<bool(const std::string&)>& existePasta) {
    // The first two characters are the drive: "D:\Tool\" tries "D:\Windows\System32" first.
    const std::string d = trim(programFolder.substr(0, 2));
    if (existePasta(d + "\\Windows\\System32"))
        return d + "\\Windows\\System32\\cmd.exe";
    return "C:\\Windows\\System32\\cmd.exe";
}

} // namespace vordex::cleanup
