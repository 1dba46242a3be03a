// Small text helpers of the database helper.
#pragma once

#include <string>

namespace vordex::db {

// Leading and trailing blanks and control characters removed.
std::string trim(const std::string& s);
std::string upperAscii(std::string s);
std::string lowerAscii(std::string s);
bool containsNoCase(const std::string& haystack, const std::string& needle);
// File-name part of a path ('/' or '\\' separated).
std::string fileNamePart(const std::string& path);

} // namespace vordex::db
