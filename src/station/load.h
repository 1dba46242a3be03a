// Loading the window's fields from the settings files when the window is shown.
#pragma once

#include "station/fields.h"

#include <string>

namespace vordex::station {

// The installation settings file: "Zolt.ini" in the program's folder.
std::string installationFile();
// The effective settings file: "Zolt.ini" in the folder getPastaIni gives.
std::string effectiveFile();

// One-time import of Zolt.dat from the program's folder into [ZOLT_CIDADES] of
// the effective file, which then renames it to Zolt_naoUsa.dat (a failed
// rename is not examined: the file is imported again at the next start).
void importaParametrosCidades();

// The window's loading steps on the record: imports Zolt.dat, reads the
// fields of the installation file (the Terminal Services switch), then every
// other field from the effective file, with the defaults of a fresh
// installation (kFieldTable).
//
// Each field is added to `loaded` as soon as it holds its stored value. When a
// step throws, `fields` and `loaded` keep what was loaded up to there and the
// exception goes on.
void loadFields(StationFields& fields, FieldSet& loaded);

// The reading steps of loadFields alone, from the effective settings file
// `effective`: nothing is imported or written.
void readFields(StationFields& fields, FieldSet& loaded, const std::string& effective);

} // namespace vordex::station
