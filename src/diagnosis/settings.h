// The settings a diagnosis goes by, from fields already at hand: the command
// line reads them from the effective settings file, the window takes what its
// fields show. Both check the tool's own configuration here.
#pragma once

#include "diagnosis/diagnosis.h"
#include "station/fields.h"

#include <string>
#include <vector>

namespace vordex::diagnosis {

// What to say when the system account's password is not configured.
std::string passwordNotConfigured();

// `fields`, as read from or shown for the effective settings file
// `effective`, checked against the tool's configuration: without the system
// account's password (or with a configuration that cannot be read) no step
// can log in, and the first step that needs a login fails with why.
Settings settingsOf(const station::StationFields& fields, const std::string& effective);

// The report while a diagnosis runs: the bases done, then the base under way
// with its steps so far and "Em andamento..." in place of its closing line.
std::string progressText(const std::vector<Diagnosis>& done, const Diagnosis& current);

// The whole report of a finished diagnosis (writeText), as one text.
std::string reportText(const std::vector<Diagnosis>& r);

} // namespace vordex::diagnosis
