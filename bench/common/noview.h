// The connection test's view for the benchmarks: a window that shows nothing.
#pragma once

#include "conntest/run.h"

#include <string>

namespace bench {

struct NoView : vordex::conntest::RunView {};

} // namespace bench
