// Text between the tool (UTF-8) and an 8-bit connection character set.
#pragma once

#include <string>
#include <string_view>

namespace vordex::fb {

// True for the connection character sets converted here (WIN1252).
bool convertsCharset(const std::string& charset);
// Windows-1252 bytes to UTF-8.
std::string win1252ToUtf8(const std::string& bytes);
// UTF-8 to Windows-1252, strictly: text that is not UTF-8 (an overlong form
// such as C0 A7 included) or a character that Windows-1252 lacks raises
// EFDException naming the bytes or the character and where they are; `what`
// names the text in that message ("do comando SQL").
std::string utf8ToWin1252(const std::string& text, std::string_view what);
// The SQL text of a statement, as `what` names it.
inline constexpr std::string_view kSqlCommand = "do comando SQL";
// Text for a connection in `charset`: converted as above when the set is
// converted here, else unchanged.
std::string toConnectionText(const std::string& charset, const std::string& text,
                             std::string_view what);

} // namespace vordex::fb
