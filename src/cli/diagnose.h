// vordex-cli diagnose: the diagnosis of the station's settings as the window
// would find them, as text or JSON.
#pragma once

#include "cli/json.h"
#include "diagnosis/diagnosis.h"

#include <chrono>
#include <vector>

namespace vordex::cli {

using diagnosis::Diagnosis;
using diagnosis::Step;

struct DiagnoseOptions {
    std::vector<conntest::Base> bases;
    // Bound of the name, echo and port steps.
    std::chrono::milliseconds networkBound = diagnosis::kNetworkBound;
};

// Locates and reads the effective settings file without writing anything; a
// problem with it is the first step's failure.
diagnosis::Settings readSettings();

std::vector<Diagnosis> runDiagnose(const DiagnoseOptions& options);

Json toJson(const std::vector<Diagnosis>& r);

} // namespace vordex::cli
