// The program's commands: parses the arguments and runs one command, writing
// to `out` and `err`. Exit status: 0 success, 1 a base or step failed, 2 a
// usage or settings error; 130, 143 and 129 when Ctrl-C, SIGTERM or SIGHUP
// ended it (see main.cpp).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

// `args` without the program's own name.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// What a command that a termination request ended writes in place of its
// output: the reason on `err` and, with --json, the document that stands for
// the output (error code "interrupted") on `out`. `status` is the process's
// exit status (platform::kExitSigInt, kExitSigTerm, kExitSigHup).
void writeInterrupted(const std::vector<std::string>& args, int status, std::ostream& out,
                      std::ostream& err);

} // namespace vordex::cli
