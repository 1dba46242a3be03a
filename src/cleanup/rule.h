// The rules of the clean-up that decide paths and batch text.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vordex::cleanup {

// What the system folder of a profile depends on.
struct FolderRule {
    std::string pastaUsrWin;
    std::string compPastaUsrWin;
    bool makerDomain = false;    // USERDOMAIN is the maker domain
    std::string programFolder;   // the executable's folder
    char programSeparator = '/'; // its separator ("\\" on Windows)
};

// The running process's values: domain test against the configured maker
// domain, the program's folder and the native separator.
FolderRule processRule(const std::string& pastaUsrWin, const std::string& compPastaUsrWin);

// The system folder of the profile `name`; ends with its separator.
std::string pastaSistemaUsuario(const FolderRule& rule, const std::string& name);

// The city folder: the name of the folder that holds the program's folder,
// blanks made "_"; "" when there is none.
std::string cityFolder(const std::string& programFolder, char separator);

// The path parts of `folder` below the folder `base` (which must end with a
// separator and begin `folder`); nullopt when `folder` is not below it.
// `separators` are the characters that separate parts.
std::optional<std::vector<std::string>>
partsBelow(const std::string& base, const std::string& folder, const std::string& separators);

// One line of the Windows batch: RD "PATH" /s /q, every "%" doubled (no
// line ending); nullopt for a path that a line cannot carry (a double quote
// or a line break).
std::optional<std::string> cmdBatchLine(std::string folder);
// One line of the POSIX batch: rm -rf -- 'PATH', every "'" written '\''.
std::optional<std::string> shBatchLine(std::string folder);

// The Windows interpreter: the cmd.exe of the program's drive when that
// drive has \Windows\System32, else C:'s.
std::string cmdInterpreter(const std::string& programFolder,
                           const std::function<bool(const std::string&)>& existePasta);

} // namespace vordex::cleanup
