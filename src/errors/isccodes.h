// Codes of the Firebird client's status vector that the tool decides on, by
// their names in the client's ibase.h (isc_login is isc::login here).
#pragma once

#include <cstdint>

namespace vordex::isc {

inline constexpr std::intptr_t bad_db_format = 335544323;
inline constexpr std::intptr_t bug_check = 335544333;
inline constexpr std::intptr_t db_corrupt = 335544335;
inline constexpr std::intptr_t io_error = 335544344;
inline constexpr std::intptr_t sys_request = 335544373;
inline constexpr std::intptr_t unavailable = 335544375;
inline constexpr std::intptr_t wrong_ods = 335544379;
inline constexpr std::intptr_t connect_reject = 335544421;
inline constexpr std::intptr_t login = 335544472;
inline constexpr std::intptr_t shutdown = 335544528;
inline constexpr std::intptr_t network_error = 335544721;
inline constexpr std::intptr_t net_read_err = 335544726;
inline constexpr std::intptr_t io_read_err = 335544736;
inline constexpr std::intptr_t lost_db_connection = 335544741;
inline constexpr std::intptr_t conf_access_denied = 335544831;
inline constexpr std::intptr_t att_shutdown = 335544856;
inline constexpr std::intptr_t wirecrypt_incompatible = 335545064;
inline constexpr std::intptr_t miss_wirecrypt = 335545065;
inline constexpr std::intptr_t wirecrypt_key = 335545066;
inline constexpr std::intptr_t login_error = 335545106;
// "File size is less than expected", Firebird 4's own code for a file cut
// short: a Firebird 3 client knows no text for it ("unknown ISC error").
inline constexpr std::intptr_t block_size = 335545273;

} // namespace vordex::isc
