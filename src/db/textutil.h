// Small text helpers of the database helper: the core's shared ones.
#pragma once

#include "common/strutil.h"

namespace vordex::db {

using strutil::containsNoCase;
using strutil::fileNamePart;
using strutil::lowerAscii;
using strutil::trim;
using strutil::upperAscii;

} // namespace vordex::db
