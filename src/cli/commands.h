// The program's commands: parses the arguments and runs one command, writing
// to `out` and `err`. Exit status: 0 success, 1 a base or step failed, 2 a
// usage or settings error.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace vordex::cli {

// `args` without the program's own name.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace vordex::cli
