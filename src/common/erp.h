// Fixed names of the ERP's installations that every part of the tool uses.
#pragma once

#include <algorithm>
#include <array>

namespace vordex {

// The account the system's programs, and this tool, log in to the databases
// with (its password comes from the tool's configuration); never shown in a
// parameter list.
inline constexpr const char* kAppAccountName = "IZHXKEZ3";
// Firebird's administrator account.
inline constexpr const char* kAdminAccountName = "SYSDBA";

// The database server when a field names none, and Firebird's port when a
// server is named without one.
inline constexpr char kDefaultHost[] = "localhost";
inline constexpr char kDefaultPort[] = "3050";

// Both as a server field writes them, host "/" port: "localhost/3050".
inline constexpr auto kDefaultServer = [] {
    std::array<char, sizeof kDefaultHost + sizeof kDefaultPort> text{};
    auto end = std::copy_n(kDefaultHost, sizeof kDefaultHost - 1, text.begin());
    *end++ = '/';
    std::copy_n(kDefaultPort, sizeof kDefaultPort, end); // with its NUL
    return text;
}();

} // namespace vordex
