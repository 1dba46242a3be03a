// Where the settings files live, and facts about the running program.
#pragma once

#include <functional>
#include <string>

namespace vordex {

// Folder (with trailing separator) of the effective copy of `fileName`
// ("ZOLT.INI"), creating the per-user copy on a Terminal Services station.
// First calls the hook set by setAtivaAppExceptionHook, unless the running
// executable is "norvak_servidor"; then does what locateIniFolder does.
// Throws EInOutError ("Unable to create directory: ...") when Terminal Services
// is on and APPDATA is blank.
std::string getPastaIni(const std::string& fileName);

// getPastaIni without its first step (installs no handler):
// - the installation file is the program folder plus "ZOLT.INI"; [ZOLT]
//   TERMINAL_SERVICES trimmed "S" turns Terminal Services on, and only then
//   TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES trimmed "S" asks for
//   the city folder;
// - Terminal Services off: the program folder;
// - on: the per-user folder (perUserFolder below); when `fileName` is not there
//   yet, the folder is made and the installation file copied in (never over an
//   existing file); when either fails, the program folder.
std::string locateIniFolder(const std::string& fileName);

// locateIniFolder without writing anything: with Terminal Services on and no
// per-user copy yet, the program folder (the file that copy would be made
// from). Throws EInOutError as getPastaIni does when APPDATA is blank.
std::string locateIniFolderWithoutCopy(const std::string& fileName);

// The per-user settings folder: APPDATA (platform::appDataValue), a separator,
// "Tavrosel", a separator, the city folder and a separator when wanted (the
// user's USERDOMAIN is the configured maker domain, or `cityFolder`), "ZOLT_8"
// and a separator. The separator is "/" when APPDATA holds one, else "\".
// The city folder is the part third from the end of the program folder
// (blanks made "_") split at the native separator. "" when APPDATA is blank.
std::string perUserFolder(bool cityFolder);

// File name of the running executable, lower-cased, extension removed, trimmed.
std::string getNomeExe();

// Value of an environment variable; "" when unset or empty.
std::string getVariavelAmbiente(const std::string& name);

// What getPastaIni calls first (installs the application-wide error handler).
// The Qt layer sets it at start-up; the core alone leaves it empty.
void setAtivaAppExceptionHook(std::function<void()> hook);

} // namespace vordex
