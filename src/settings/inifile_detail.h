// Shared by the settings engines of each system (not part of IniFile's interface).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vordex::inifile {

// A CR, LF or NUL in a name or value would write new lines (even a new
// section) into the ERP's file: raises EArgumentException before anything is
// written.
void refuseLineBreaks(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& value);

// Section and key names, and values, lose their blanks and tabs at both ends,
// as the Windows profile functions trim them.
std::string_view trimBlanks(std::string_view s);

// The file that a listing of `dir` would find first among the spellings of
// `name`, when that is certain without the listing: the spelling in capitals
// exists, and the small-letter spelling is missing or another file. Otherwise
// nothing, and the folder must be listed. POSIX only.
std::optional<std::string> spellingFoundAtOnce(const std::string& dir, const std::string& name);

} // namespace vordex::inifile
