// Text conversions: Windows-1252, UTF-8 and UTF-16 code units. In memory
// every text is UTF-8. The lenient forms serve the settings files, as the
// Windows functions do: invalid input never fails (it becomes U+FFFD when
// decoded, "?" when encoded to Windows-1252). The strict forms serve text that
// goes to a database: an invalid sequence or a missing character is a fault,
// never a guess.
#pragma once

#include <optional>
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

// ---- Strict forms ----------------------------------------------------------------

// The first fault that a strict conversion finds.
struct CodecFault {
    enum class Kind {
        // Not UTF-8: a stray or unknown byte, an overlong form, a surrogate, a
        // code point above U+10FFFF, or a sequence cut short.
        InvalidUtf8,
        // A valid character that Windows-1252 lacks.
        NotInCp1252,
    };
    Kind kind = Kind::InvalidUtf8;
    std::size_t offset = 0; // byte offset of the fault in the input (from 0)
    std::string bytes;      // the input bytes at fault (a whole character for NotInCp1252)
    char32_t codePoint = 0; // NotInCp1252: the character
};

// Decodes one character of strict UTF-8 at `i` (< text.size()) and moves past
// it; nullopt, with `i` unchanged, when no valid character starts there.
std::optional<char32_t> decodeUtf8Strict(std::string_view text, std::size_t& i);
// Where `text` stops being strict UTF-8; nullopt when all of it is.
std::optional<CodecFault> findInvalidUtf8(std::string_view text);
// Strict UTF-8 to Windows-1252: on success the bytes are in `out` and nullopt
// comes back; otherwise the first fault, and `out` is left as it was.
std::optional<CodecFault> utf8ToCp1252Strict(std::string_view text, std::string& out);

} // namespace vordex::codec
