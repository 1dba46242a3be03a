// The connection test of each base from a terminal: the window's run, shown
// on a console view instead of the result panel.
#pragma once

#include "cli/json.h"
#include "cli/station.h"
#include "conntest/conntest.h"
#include "diagnosis/causes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

// "all": every base, in the order of conntest::kBaseTable.
inline constexpr const char* kAllBases = "all";

// "dados", "tabdef", "fotos" (each base's name); "all" names every base.
std::vector<conntest::Base> basesAskedFor(const std::string& name);
// The names that --base takes: each base's, then "all".
std::vector<std::string> baseChoices();
std::string baseName(conntest::Base base);

struct CheckOptions {
    std::vector<conntest::Base> bases;
    bool provision = false; // make sure of the system's account, as the Test button does
    bool record = false;    // record what the Test button records
};

struct BaseResult {
    conntest::Base base = conntest::Base::Dados;
    bool ok = false;
    std::string connection;                     // connection text
    std::string serverVersionText;              // server version text
    std::string serverCode;                     // "FB30"
    std::string odsName;                        // "FireBird 3.0"
    std::string ods;                            // "12.0", "" when unknown
    std::optional<std::string> warning;         // the version warning
    std::string error;                          // what failed
    std::optional<diagnosis::NamedCause> cause; // the cause that the failure names, if any
    std::int64_t timeMs = 0;
    std::vector<std::string> lines;    // the result panel's lines
    std::vector<std::string> messages; // other boxes the run showed
};

struct CheckResult {
    std::string effective; // effective settings file
    std::vector<BaseResult> bases;
    bool ok() const;
};

// Runs the test of each base asked for. Throws UsageError (settings) before any
// base is tried.
CheckResult runCheck(const CheckOptions& options);

void writeText(const CheckResult& r, std::ostream& out);
Json toJson(const CheckResult& r);

} // namespace vordex::cli
