// Text between the tool (UTF-8) and an 8-bit connection character set.
#pragma once

#include <string>

namespace vordex::fb {

// True for the connection character sets converted here (WIN1252).
bool convertsCharset(const std::string& charset);
// Windows-1252 bytes to UTF-8.
std::string win1252ToUtf8(const std::string& bytes);
// UTF-8 to Windows-1252; characters it lacks become '?'.
std::string utf8ToWin1252(const std::string& text);

} // namespace vordex::fb
