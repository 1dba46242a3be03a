// Where the settings files live, and facts about the running program.
#pragma once

#include <functional>
#include <string>

namespace vordex {

// Folder (with trailing separator) of the effective copy of `fileName`
// ("ZOLT.INI"), creating the per-user copy on a Terminal Services station.
std::string getPastaIni(const std::string& fileName);

// File name of the running executable, lower-cased, extension removed, trimmed.
std::string getNomeExe();

// Value of an environment variable; "" when unset or empty.
std::string getVariavelAmbiente(const std::string& name);

// What getPastaIni calls first (installs the application-wide error handler).
// The Qt layer sets it at start-up; the core alone leaves it empty.
void setAtivaAppExceptionHook(std::function<void()> hook);

} // namespace vordex
