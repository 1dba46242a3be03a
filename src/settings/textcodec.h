// Text conversions at the settings-file boundary: Windows-1252, UTF-8 and
// UTF-16 code units. In memory every text is UTF-8; invalid input never fails
// (it becomes U+FFFD when decoded, "?" when encoded to Windows-1252).
#pragma once

#include <string>
#include <string_view>

namespace vordex::codec {

// Windows-1252 bytes to UTF-8. 0x81, 0x8D, 0x8F, 0x90 and 0x9D become
// U+0081, U+008D, U+008F, U+0090 and U+009D, as on Windows.
std::string cp1252ToUtf8(std::string_view bytes);
// UTF-8 to Windows-1252; a character that Windows-1252 lacks becomes "?".
std::string utf8ToCp1252(std::string_view text);

// UTF-16 code units to UTF-8 (a lone surrogate becomes U+FFFD).
std::string utf16ToUtf8(std::u16string_view units);
// UTF-8 to UTF-16 code units.
std::u16string utf8ToUtf16(std::string_view text);

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view text);

// The longest start of `text` that holds at most `units` UTF-16 code units,
// never splitting a character.
std::string cutToUtf16Units(const std::string& text, std::size_t units);

} // namespace vordex::codec
