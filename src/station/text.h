// Small text rules shared by loading and saving.
#pragma once

#include "common/strutil.h"

#include <string>

namespace vordex::station {

using strutil::extractFileExt;
using strutil::trim;
using strutil::upperAscii;

// Parent folder of `path` with its trailing separator: the path is trimmed,
// one final "/" or "\" is dropped, and the rest is cut after its last
// `separator`. Empty when the separator does not occur.
std::string getPastaPai(const std::string& path, char separator);

// The folder separator of the database server: "\" for exactly "WINDOWS",
// else "/".
char serverSeparator(const std::string& edSO);
// "/" when the path contains one, else "\".
char pathSeparatorOf(const std::string& path);

// The data folder of the year under the data path, as system.ini names it:
// path, "ARQ", year, separator. A path that ends with its separator keeps it;
// one that does not is joined with the server's separator. Empty for an empty
// path (there is no folder to name).
std::string yearFolder(const std::string& edCaminho, const std::string& edAno,
                       const std::string& edSO);

// The text of a one-line field: CR and LF left out (a path copied from a
// document often brings its line break along).
std::string withoutLineBreaks(const std::string& text);

} // namespace vordex::station
