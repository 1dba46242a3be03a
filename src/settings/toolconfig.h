// The tool's own configuration values: never in the source, never shown.
// Read from vordex.conf ([Vordex]) in the program's folder (the file name found
// without regard to case), each overridden by its environment variable when that
// is set and not empty. Values are trimmed of blanks and control characters
// once, here. A value that neither gives is "": the operation that needs it
// decides what to say (without the value).
#pragma once

#include <string>

namespace vordex {

struct ToolConfig {
    std::string appPassword;   // AppPassword    / VORDEX_APP_PASSWORD
    std::string adminPassword; // AdminPassword  / VORDEX_ADMIN_PASSWORD
    std::string makerDomain;   // MakerDomain    / VORDEX_MAKER_DOMAIN
    std::string supportName;   // SupportName    / VORDEX_SUPPORT_NAME
    std::string supportEmail;  // SupportEmail   / VORDEX_SUPPORT_EMAIL
};

// Reads the values afresh each call (settings are never cached).
ToolConfig toolConfig();

} // namespace vordex
