// Text conversions: the strict forms that the database side uses, and the
// lenient forms of the settings files, which keep the Windows behaviour.
#include "settings/textcodec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vordex::codec {
namespace {

using K = CodecFault::Kind;

// UTF-8 of a code point, written out here independently of the codec.
std::string encode(char32_t cp) {
    std::string out;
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
    return out;
}

TEST(StrictCodec, Cp1252Converts) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {std::string("a'\"\0\x1F", 5), std::string("a'\"\0\x1F", 5)},
        {"Conceição €‚Ÿ", "Concei\xE7\xE3o \x80\x82\x9F"},
        {"\xC2\x81\xC2\x9D", "\x81\x9D"}, // unassigned bytes, as on Windows
    };
    for (const auto& [text, bytes] : cases) {
        std::string out = "kept";
        EXPECT_FALSE(utf8ToCp1252Strict(text, out)) << text;
        EXPECT_EQ(out, bytes);
        EXPECT_FALSE(findInvalidUtf8(text)) << text;
    }
}

TEST(StrictCodec, Cp1252Faults) {
    struct Case {
        const char* name;
        std::string text;
        K kind;
        std::size_t offset;
        std::string bytes;
        char32_t codePoint;
    };
    const K bad = K::InvalidUtf8, missing = K::NotInCp1252;
    const std::vector<Case> cases = {
        {"overlong apostrophe", "x\xC0\xA7y", bad, 1, "\xC0\xA7", 0},
        {"overlong C1", "\xC1\xBF", bad, 0, "\xC1\xBF", 0},
        {"overlong of three bytes", "\xE0\x80\xA7", bad, 0, "\xE0\x80\xA7", 0},
        {"overlong of four bytes", "\xF0\x80\x80\xA7", bad, 0, "\xF0\x80\x80\xA7", 0},
        {"surrogate", "ab\xED\xA0\x80", bad, 2, "\xED\xA0\x80", 0},
        {"above U+10FFFF", "\xF4\x90\x80\x80", bad, 0, "\xF4\x90\x80\x80", 0},
        {"lead byte F5", "\xF5\x80\x80\x80", bad, 0, "\xF5\x80\x80\x80", 0},
        {"lead byte F8", "\xF8\x80\x80\x80", bad, 0, "\xF8", 0},
        {"byte FF", "a\xFF", bad, 1, "\xFF", 0},
        {"stray continuation", "\x80z", bad, 0, "\x80", 0},
        {"truncated at the end", "ab\xC3", bad, 2, "\xC3", 0},
        {"truncated three bytes", "\xE2\x82", bad, 0, "\xE2\x82", 0},
        {"truncated inside", "\xE2\x82x", bad, 0, "\xE2\x82", 0},
        {"Windows-1252 bytes", "Concei\xE7\xE3o", bad, 6, "\xE7", 0},
        {"Greek", "Ωmega ő", missing, 0, "Ω", 0x3A9},
        {"after valid text", "ção ő", missing, 6, "ő", 0x151},
        {"U+0080", "\xC2\x80", missing, 0, "\xC2\x80", 0x80},
        {"outside the BMP", "a😀", missing, 1, "😀", 0x1F600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "kept";
        const std::optional<CodecFault> f = utf8ToCp1252Strict(c.text, out);
        ASSERT_TRUE(f);
        EXPECT_EQ(out, "kept");
        EXPECT_EQ(f->kind, c.kind);
        EXPECT_EQ(f->offset, c.offset);
        EXPECT_EQ(f->bytes, c.bytes);
        EXPECT_EQ(f->codePoint, c.codePoint);
        // Invalid UTF-8 is found by the plain check too, at the same place.
        const std::optional<CodecFault> g = findInvalidUtf8(c.text);
        ASSERT_EQ(g.has_value(), c.kind == bad);
        if (g) {
            EXPECT_EQ(g->offset, c.offset);
            EXPECT_EQ(g->bytes, c.bytes);
        }
    }
}

// Whatever the bytes, a character decodes only from its one shortest form:
// no sequence of two, three or four bytes decodes to ASCII (an apostrophe
// included), to a surrogate or above U+10FFFF.
TEST(StrictCodec, OnlyShortestFormsDecode) {
    auto check = [](const std::string& bytes) {
        std::size_t i = 0;
        const std::optional<char32_t> cp = decodeUtf8Strict(bytes, i);
        if (!cp) {
            EXPECT_EQ(i, 0u);
            return;
        }
        EXPECT_EQ(bytes.substr(0, i), encode(*cp));
        EXPECT_FALSE(*cp >= 0xD800 && *cp <= 0xDFFF);
        EXPECT_LE(*cp, 0x10FFFFu);
    };
    for (int b0 = 0x80; b0 <= 0xFF; ++b0)
        for (int b1 = 0; b1 <= 0xFF; ++b1)
            check({char(b0), char(b1)});
    for (int b0 = 0xE0; b0 <= 0xEF; ++b0)
        for (int b1 = 0x80; b1 <= 0xBF; ++b1)
            for (int b2 : {0x27, 0x80, 0xA7, 0xBF})
                check({char(b0), char(b1), char(b2)});
    for (int b0 = 0xF0; b0 <= 0xFF; ++b0)
        for (int b1 = 0x80; b1 <= 0xBF; ++b1)
            check({char(b0), char(b1), char(0x80), char(0xA7)});
}

// The settings files keep the Windows functions' behaviour: nothing fails,
// "?" for what Windows-1252 lacks, U+FFFD for what is no UTF-8.
TEST(LenientCodec, SettingsFilesKeepTheirBehaviour) {
    EXPECT_EQ(utf8ToCp1252("Ωmega ő"), "?mega ?");
    EXPECT_EQ(utf8ToCp1252("x\xC0\xA7y"), "x??y");
    EXPECT_EQ(utf8ToCp1252("Conceição €"), "Concei\xE7\xE3o \x80");
    EXPECT_EQ(cp1252ToUtf8("Concei\xE7\xE3o \x80\x81"), "Conceição €\xC2\x81");
    EXPECT_EQ(validUtf8("a\xC0\xA7\xED\xA0\x80"), "a\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD");
    EXPECT_EQ(utf8ToUtf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(utf16ToUtf8(u"\xD800x"), "\uFFFDx");
}

} // namespace
} // namespace vordex::codec
