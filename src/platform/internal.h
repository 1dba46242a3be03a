// What the files of the platform layer share among themselves; no part of its
// interface.
#pragma once

#include "platform/net.h"

#include <functional>
#include <string>

namespace vordex::platform::detail {

// A folder separator of this system: "/", and on Windows "\" as well.
inline bool isSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

// `dir` ending with a separator (the system's own, when one is added).
std::string withSeparator(std::string dir);

// The running executable's full path as the system reports it; "" when the
// system cannot tell.
std::string systemExecutablePath();

// The error of an echo client that cannot open: `why` says what is missing.
NetError noEchoError(const std::string& why);

// The end of endOnTerminationSignals: waits for every ExitGuard, then
// `last(status)`, then ends the process with `status`. Never returns; a second
// caller waits for the first one's end.
[[noreturn]] void endProcess(int status, const std::function<void(int)>& last);

} // namespace vordex::platform::detail
