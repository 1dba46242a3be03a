// Shared by the settings engines of each system (not part of IniFile's interface).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vordex::inifile {

// What a write must refuse, before anything is written (EArgumentException):
// a CR, LF or NUL in a name or value, which would write new lines (even a new
// section) into the ERP's file; and a key that no read could find again (a
// comment, a name holding "=", a line that reads as a header).
void refuseWhatCannotBeRead(const std::string& path, const std::string& section,
                            const std::string& key, const std::string& value);

// The text of EIniFileException for a write of `path` that failed. A symbolic
// link is never replaced by a file: when its chain loops, or ends in a folder
// that does not exist (a share not mounted), the text names the link and its
// target. Otherwise "Unable to write to <path>".
std::string writeFailureMessage(const std::string& path);

// Section and key names, and values, lose their blanks and tabs at both ends,
// as the Windows profile functions trim them.
std::string_view trimBlanks(std::string_view s);

// The file that a listing of `dir` would find first among the spellings of
// `name`, when that is certain without the listing: the spelling in capitals
// exists, and the small-letter spelling is missing or another file. Otherwise
// nothing, and the folder must be listed. POSIX only.
std::optional<std::string> spellingFoundAtOnce(const std::string& dir, const std::string& name);

} // namespace vordex::inifile
