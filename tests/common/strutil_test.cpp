// The core's small text helpers.
#include "common/strutil.h"

#include <gtest/gtest.h>

namespace vordex::strutil {
namespace {

TEST(StrUtil, TerminalGetsNoControlCharacters) {
    EXPECT_EQ(forTerminal("a\rb\x1b]0;x\x07"), "a\nb\\x1B]0;x\\x07");
}

// Case and blanks touch ASCII alone: the bytes of an accented UTF-8 or
// Windows-1252 letter stay as they are, so "ção" never equals "ÇÃO".
TEST(StrUtil, CaseAndBlanksTouchAsciiAlone) {
    struct Case {
        std::string text, trimmed, upper, lower;
    } cases[] = {
        {" \t\r\nSrv/3050 \x01", "Srv/3050", " \t\r\nSRV/3050 \x01", " \t\r\nsrv/3050 \x01"},
        {"ação", "ação", "AçãO", "ação"},
        {"\xe7\xe3o", "\xe7\xe3o", "\xe7\xe3O", "\xe7\xe3o"},
        {std::string("\0a\0", 3), "a", std::string("\0A\0", 3), std::string("\0a\0", 3)},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
        EXPECT_EQ(upperAscii(c.text), c.upper) << c.text;
        EXPECT_EQ(lowerAscii(c.text), c.lower) << c.text;
    }
    EXPECT_TRUE(equalNoCase("Zolt.DAT", "zolt.dat"));
    EXPECT_FALSE(equalNoCase("ção", "ÇÃO"));
    EXPECT_FALSE(equalNoCase("zolt.dat", "zolt.da"));
    EXPECT_TRUE(containsNoCase("x TABDEF.fdb", "tabdef.FDB"));
}

} // namespace
} // namespace vordex::strutil
