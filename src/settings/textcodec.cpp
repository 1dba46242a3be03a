/*
 * Converts between Windows-1252 bytes, UTF-8 and UTF-16 code units, all meeting in
 * decodeUtf8Strict and appendUtf8. The lenient converters read UTF-8 through nextCodePoint, which
 * turns each invalid byte into U+FFFD and steps one byte, so they never fail. The strict ones stop
 * at the first sequence decodeUtf8Strict rejects and describe it in a CodecFault. Both directions
 * of Windows-1252 share kHigh for bytes 0x80..0x9F; every other byte maps to the code point of the
 * same value.
 */
#include "settings/textcodec.h"

#include <algorithm>
#include <array>

namespace vordex::codec {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of Windows-1252 bytes 0x80..0x9F.
constexpr std::array<char32_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length by range: below 0x80 one byte, below 0x800 two, below 0x10000 three, else four; U+00E9
// becomes 0xC3 0xA9 (0xC0|0x03, 0x80|0x29).
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Decodes one character at `i` and moves past it; an invalid sequence gives
// U+FFFD and moves one byte.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    if (const std::optional<char32_t> cp = decodeUtf8Strict(s, i))
        return *cp;
    // Stepping a single byte means a bad lead followed by continuation bytes yields one U+FFFD per
    // byte.
    ++i;
    return kReplacement;
}

// Length of the sequence that the lead byte announces (1 for a byte that
// leads none).
std::size_t announcedLength(unsigned char b0) {
    return (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 1;
}

// Byte that Windows-1252 gives the character, or nullopt when it has none.
std::optional<char> cp1252Byte(char32_t cp) {
    // ASCII and 0xA0..0xFF are the same byte in Windows-1252; other characters are searched in
    // kHigh, the byte being 0x80 plus the index.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return char(cp);
    for (std::size_t k = 0; k < kHigh.size(); ++k)
        if (kHigh[k] == cp)
            return char(0x80 + k);
    return std::nullopt;
}

char toCp1252(char32_t cp) {
    // A missing character, including U+FFFD from bad input, becomes '?'.
    return cp1252Byte(cp).value_or('?');
}

} // namespace

std::optional<char32_t> decodeUtf8Strict(std::string_view s, std::size_t& i) {
    // s[i] is read unchecked, so callers keep i below s.size().
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t cp = 0, min = 0;
    // The lead byte fixes the count of continuation bytes, its payload bits and the smallest code
    // point that length may encode; a continuation byte or 0xF8 and above as lead is rejected.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return std::nullopt;
    }
    // Needs extra bytes after i: when i + extra equals the size, the last one is missing.
    if (i + extra >= s.size()) // truncated sequence
        return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return std::nullopt;
        // For 0xC3 0xA9: payload 0x03, then (0x03<<6)|0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms (0xC0 0x80 decodes to 0, below its minimum 0x80), values above
    // U+10FFFF and surrogates; i moves only on success.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return cp;
}

std::optional<CodecFault> findInvalidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        if (decodeUtf8Strict(text, i))
            continue;
        // The lead byte and the continuation bytes that follow it, as far as
        // the lead byte announces.
        std::size_t end = start + 1;
        // For 0xE2 0x82 'A': the lead announces three bytes, the second is a continuation and the
        // third is not, so the fault bytes are 0xE2 0x82.
        const std::size_t last =
            std::min(text.size(), start + announcedLength(static_cast<unsigned char>(text[start])));
        while (end < last && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
        return CodecFault{CodecFault::Kind::InvalidUtf8, start,
                          std::string(text.substr(start, end - start)), 0};
    }
    return std::nullopt;
}

std::optional<CodecFault> utf8ToCp1252Strict(std::string_view text, std::string& out) {
    // Built in a local buffer and moved into out only at the end, so a fault leaves out untouched.
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const std::optional<char32_t> cp = decodeUtf8Strict(text, i);
        if (!cp) {
            // Rescanning from the failing byte finds the fault at offset 0 of the tail, which is
            // then shifted to the offset within the whole text.
            std::optional<CodecFault> fault = findInvalidUtf8(text.substr(start));
            fault->offset += start;
            return fault;
        }
        const std::optional<char> b = cp1252Byte(*cp);
        if (!b)
            return CodecFault{CodecFault::Kind::NotInCp1252, start,
                              std::string(text.substr(start, i - start)), *cp};
        bytes += *b;
    }
    out = std::move(bytes);
    return std::nullopt;
}

std::string cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Every byte converts: 0x80..0x9F through kHigh, the rest as the code point of equal
        // value.
        appendUtf8(out, (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += toCp1252(nextCodePoint(text, i));
    return out;
}

std::string utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // A high then low surrogate pair combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D<<10) +
            // 0x200 = U+1F600, and the low unit is consumed.
            u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            // A high surrogate without a following low one, or a low one alone, becomes U+FFFD.
            u = kReplacement;
        }
        appendUtf8(out, u);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = nextCodePoint(text, i);
        // Characters above U+FFFF split into a pair: U+1F600 minus 0x10000 is 0xF600, giving
        // 0xD800+0x3D and 0xDC00+0x200; invalid input arrives as U+FFFD, one unit.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Each invalid byte is replaced separately, as nextCodePoint steps one byte.
    for (std::size_t i = 0; i < text.size();)
        appendUtf8(out, nextCodePoint(text, i));
    return out;
}

std::string cutToUtf16Units(const std::string& text, std::size_t units) {
    // No character takes more UTF-16 units than UTF-8 bytes.
    if (text.size() <= units)
        return text;
    std::size_t used = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const char32_t cp = nextCodePoint(text, i);
        // Four-byte characters count two units and the cut falls before the character that would
        // pass the limit: "a" plus U+1F600 with units 2 gives "a".
        used += cp >= 0x10000 ? 2 : 1;
        if (used > units)
            return text.substr(0, start);
    }
    return text;
}

} // namespace vordex::codec
