// Saving the window's fields: the switches that only "OK" governs, and the
// main settings and system.ini written whenever the window goes away.
//
// Every function takes the set of fields whose value is known; a key computed
// from a field outside it is left as stored, so that design-time texts of
// fields that were never loaded are never saved. With every field known (the
// normal case) every key is written.
#pragma once

#include "station/fields.h"

#include <string>

namespace vordex::station {

// What a save that could not write `file` tells the user: the file and what to
// check. The save raises it as an EIniFileException.
std::string unwritableFileText(const std::string& file);

// A blank (after trimming) share path gets its physical path: data, then
// table definitions, then photos.
void fillSharePaths(StationFields& fields, FieldSet& known);

// The "OK" button's writes, before the window closes: the Terminal Services
// switches in the installation file, the no-network-share switch and its
// adjustment of the share and executables' fields (changed in `fields`), and
// the whole [ZOLT_CIDADES] section. A key that cannot be written stops no
// other: every write is tried, then the first failure is raised.
void saveOnOk(StationFields& fields, FieldSet& known);
inline void saveOnOk(StationFields& fields) {
    FieldSet all = FieldSet::all();
    saveOnOk(fields, all);
}

// The writes done when the window is destroyed, however it was closed: the
// main keys of [ZOLT], [COFIG] CAMEXE, Tipo, and [SYSTEM] of system.ini. A key
// that cannot be written stops no other: every write is tried, then the first
// failure is raised. ZOLT.INI is written first; system.ini repeats only what
// ZOLT.INI took, so a refused ZOLT.INI leaves system.ini as it was.
void saveOnExit(StationFields& fields, const FieldSet& known);
inline void saveOnExit(StationFields& fields) {
    saveOnExit(fields, FieldSet::all());
}

} // namespace vordex::station
