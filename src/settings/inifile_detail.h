// Shared by the settings engines of each system (not part of IniFile's interface).
#pragma once

#include <string>

namespace vordex::inifile {

// A CR, LF or NUL in a name or value would write new lines (even a new
// section) into the ERP's file: raises EArgumentException before anything is
// written.
void refuseLineBreaks(const std::string& path, const std::string& section, const std::string& key,
                      const std::string& value);

} // namespace vordex::inifile
