/*
 * Checks IniFile against tables and single cases: readString gives what the table rows expect from
 * each file's bytes, writeString changes only the lines it must and leaves each file's encoding,
 * and keys that could not be read back are refused before any write. Other tests cover state() for
 * missing, empty, unreadable and settings-less files, symbolic links, case-insensitive file names,
 * leftover temporary files, two writing processes, and IniReadScope, which keeps one parse of each
 * file until it ends. Each test works in its own TempDir and reads the bytes back from disk to
 * check them.
 */
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/inifile_detail.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace vordex;
using namespace std::string_literals;

namespace {

// One row of the read table: the bytes put on disk, the arguments given to readString, and the
// string it must return. `what` labels the row in failure messages.
struct ReadCase {
    const char* what;
    std::string file; // bytes on disk
    std::string section, key, def;
    std::string expected;
};

// gtest finds this overload through argument-dependent lookup, so a failing row prints only its
// label rather than a dump of its byte strings.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.what;
}

// Parameterized by ReadCase, so every table row runs through both tests below.
class IniRead : public testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, GivesTheValueTheWindowsFunctionsGive) {
    // The row's bytes are written first, then read once with no scope; the last check compares the
    // file byte for byte, so a read that rewrote or normalized the file would fail here.
    const auto& c = GetParam();
    test::TempDir dir;
    test::writeBytes(dir.file("ZOLT.INI"), c.file);
    IniFile ini(dir.file("ZOLT.INI"));
    // Streaming `what` after the macro puts the row's label into the failure message, next to the
    // expected and actual strings.
    EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expected) << c.what;
    EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")), c.file) << "reading never writes";
}

// A file kept by a read scope gives the same, at its first read and later.
TEST_P(IniRead, GivesTheSameWithinAReadScope) {
    // The same row, read twice while an IniReadScope is alive: the first read parses and keeps the
    // file, the second must give the same answer from what was kept.
    const auto& c = GetParam();
    test::TempDir dir;
    test::writeBytes(dir.file("ZOLT.INI"), c.file);
    // The scope is declared before the IniFile and lasts to the end of the test body, so both
    // reads fall within it.
    const IniReadScope scope;
    IniFile ini(dir.file("ZOLT.INI"));
    EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expected) << c.what;
    EXPECT_EQ(ini.readString(c.section, c.key, c.def), c.expected) << c.what;
}

// 3000 characters, more than the 2047 that a read returns; used both as a stored value and as a
// default to show that each is cut to 2047.
const std::string kLong(3000, 'x');

// Rows show that section and key names match regardless of case and surrounding blanks, values
// lose spaces and tabs at both ends but not U+00A0, and one matching pair of quotes is removed.
// The first section and first key of a name win, CR, LF and CRLF each end a line, and a NUL ends
// it. Without a byte-order mark bytes are read as windows-1252, its holes as the same code points;
// a mark selects UTF-8 or UTF-16, and a final odd UTF-16 byte is dropped. Names are "row" plus the
// index, because gtest names take only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRead,
    testing::Values(
        ReadCase{"plain", "[ZOLT]\r\nAno=2024\r\n", "ZOLT", "Ano", "d", "2024"},
        ReadCase{"section case", "[zolt]\r\nAno=2024\r\n", "ZoLt", "Ano", "d", "2024"},
        ReadCase{"key case", "[ZOLT]\r\nANO=2024\r\n", "ZOLT", "ano", "d", "2024"},
        ReadCase{"missing key gives default", "[ZOLT]\r\nAno=2024\r\n", "ZOLT", "Tipo", "d", "d"},
        ReadCase{"missing section", "[ZOLT]\r\nAno=2024\r\n", "COFIG", "Ano", "d", "d"},
        ReadCase{"missing file is empty", "", "ZOLT", "Ano", "d", "d"},
        ReadCase{"present empty is not default", "[ZOLT]\r\nAno=\r\n", "ZOLT", "Ano", "d", ""},
        ReadCase{"blank value is empty", "[ZOLT]\r\nAno= \t \r\n", "ZOLT", "Ano", "d", ""},
        ReadCase{"trimmed value and name", "[ZOLT]\r\n  Ano \t=  20 24\t \r\n", "ZOLT", "Ano", "d",
                 "20 24"},
        ReadCase{"caller names trimmed", "[ZOLT]\r\nAno=1\r\n", " ZOLT\t", " Ano ", "d", "1"},
        ReadCase{"nbsp is no blank",
                 "[ZOLT]\r\nAno=\xA0"
                 "1\xA0\r\n",
                 "ZOLT", "Ano", "d",
                 "\u00A0"
                 "1\u00A0"},
        ReadCase{"double quotes removed", "[ZOLT]\r\nK=\"  a b  \"\r\n", "ZOLT", "K", "d",
                 "  a b  "},
        ReadCase{"single quotes removed", "[ZOLT]\r\nK='x'\r\n", "ZOLT", "K", "d", "x"},
        ReadCase{"only one pair removed", "[ZOLT]\r\nK=\"\"x\"\"\r\n", "ZOLT", "K", "d", "\"x\""},
        ReadCase{"mismatched quotes kept", "[ZOLT]\r\nK=\"x'\r\n", "ZOLT", "K", "d", "\"x'"},
        ReadCase{"lone quote kept", "[ZOLT]\r\nK=\"\r\n", "ZOLT", "K", "d", "\""},
        ReadCase{"empty quotes", "[ZOLT]\r\nK=\"\"\r\n", "ZOLT", "K", "d", ""},
        ReadCase{"first section wins", "[ZOLT]\r\nA=1\r\n[ZOLT]\r\nA=2\r\nB=3\r\n", "ZOLT", "B",
                 "d", "d"},
        ReadCase{"first key wins", "[ZOLT]\r\nA=1\r\na=2\r\n", "ZOLT", "A", "d", "1"},
        ReadCase{"header to last bracket", "[a]b]\r\nK=1\r\n", "a]b", "K", "d", "1"},
        ReadCase{"header with text after", "  [ZOLT] ; x\r\nK=1\r\n", "ZOLT", "K", "d", "1"},
        ReadCase{"no bracket no header", "[ZOLT]\r\n[COFIG\r\nK=1\r\n", "ZOLT", "K", "d", "1"},
        ReadCase{"blanks inside header trimmed", "[ \tZOLT \t]\r\nK=1\r\n", "ZOLT", "K", "d", "1"},
        ReadCase{"NUL ends a header's name", "[ZO\0LT]\r\nK=1\r\n"s, "ZO", "K", "d", "1"},
        ReadCase{"default loses trailing spaces", "[ZOLT]\r\n", "ZOLT", "K", " a b  ", " a b"},
        ReadCase{"default of one space kept", "[ZOLT]\r\n", "ZOLT", "K", " ", " "},
        ReadCase{"default keeps a trailing tab", "[ZOLT]\r\n", "ZOLT", "K", "a\t", "a\t"},
        ReadCase{"quoted default", "[ZOLT]\r\n", "ZOLT", "K", "\"DEF\"", "DEF"},
        ReadCase{"single-quoted default", "[ZOLT]\r\n", "ZOLT", "K", "'DEF'", "DEF"},
        ReadCase{"default's spaces go before its quotes", "[ZOLT]\r\n", "ZOLT", "K", "\" a b \"  ",
                 " a b "},
        ReadCase{"default of empty quotes", "[ZOLT]\r\n", "ZOLT", "K", "\"\"", ""},
        ReadCase{"default of a lone quote", "[ZOLT]\r\n", "ZOLT", "K", "\"", "\""},
        ReadCase{"default with mismatched quotes", "[ZOLT]\r\n", "ZOLT", "K", "\"DEF'", "\"DEF'"},
        ReadCase{"default with a blank before its quote", "[ZOLT]\r\n", "ZOLT", "K", " \"DEF\"",
                 " \"DEF\""},
        ReadCase{"default cut to 2047", "[ZOLT]\r\n", "ZOLT", "K", kLong, std::string(2047, 'x')},
        ReadCase{"keys before header in section \"\"", "K=0\r\n[ZOLT]\r\nK=1\r\n", "", "K", "d",
                 "0"},
        ReadCase{"line without = is no key", "[ZOLT]\r\nAno\r\n", "ZOLT", "Ano", "d", "d"},
        ReadCase{"comment", "[ZOLT]\r\n;Ano=1\r\n", "ZOLT", ";Ano", "d", "d"},
        ReadCase{"indented comment", "[ZOLT]\r\n  ;Ano=1\r\nAno=2\r\n", "ZOLT", "Ano", "d", "2"},
        ReadCase{"hash is no comment", "[ZOLT]\r\n#Ano=1\r\n", "ZOLT", "#Ano", "d", "1"},
        ReadCase{"semicolon inside value", "[ZOLT]\r\nK=a;b\r\n", "ZOLT", "K", "d", "a;b"},
        ReadCase{"equals inside value", "[ZOLT]\r\nK=a=b\r\n", "ZOLT", "K", "d", "a=b"},
        ReadCase{"NUL ends the line", "[ZOLT]\r\nK=ab\0cd\r\nL=2\r\n"s, "ZOLT", "K", "d", "ab"},
        ReadCase{"NUL before =", "[ZOLT]\r\nK\0=1\r\n"s, "ZOLT", "K", "d", "d"},
        ReadCase{"LF endings", "[ZOLT]\nA=1\nB=2\n", "ZOLT", "B", "d", "2"},
        ReadCase{"CR endings", "[ZOLT]\rA=1\rB=2\r", "ZOLT", "B", "d", "2"},
        ReadCase{"mixed endings", "[ZOLT]\r\nA=1\nB=2\rC=3", "ZOLT", "C", "d", "3"},
        ReadCase{"no final newline", "[ZOLT]\r\nAno=2024", "ZOLT", "Ano", "d", "2024"},
        ReadCase{"value cut to 2047", "[ZOLT]\r\nK=" + kLong + "\r\n", "ZOLT", "K", "d",
                 std::string(2047, 'x')},
        ReadCase{"2047 kept whole", "[ZOLT]\r\nK=" + std::string(2047, 'y') + "\r\n", "ZOLT", "K",
                 "d", std::string(2047, 'y')},
        ReadCase{"windows-1252",
                 "[ZOLT]\r\nK=Exerc\xED"
                 "cio \x80\r\n",
                 "ZOLT", "K", "d", "Exercício €"},
        ReadCase{"windows-1252 holes", "[ZOLT]\r\nK=\x81\x8D\x8F\x90\x9D\r\n", "ZOLT", "K", "d",
                 "\u0081\u008D\u008F\u0090\u009D"},
        ReadCase{"utf-8 bom",
                 "\xEF\xBB\xBF[ZOLT]\r\nK=Exerc\xC3\xAD"
                 "cio\r\n",
                 "ZOLT", "K", "d", "Exercício"},
        ReadCase{"utf-16 le bom", "\xFF\xFE[\0Z\0]\0\r\0\n\0K\0=\0\xED\0\r\0\n\0"s, "Z", "K", "d",
                 "í"},
        ReadCase{"utf-16 be bom", "\xFE\xFF\0[\0Z\0]\0\r\0\n\0K\0=\0\xED\0\r\0\n"s, "Z", "K", "d",
                 "í"},
        ReadCase{"binary garbage", "\x00\xFF\xFE\x01[\x80\x81]\r\xFF=\xFE\n\n\r\r\x00="s, "ZOLT",
                 "K", "d", "d"},
        ReadCase{"odd utf-16",
                 "\xFF\xFE[\0Z\0]\0\n\0K\0=\0"
                 "1\0\x42"s,
                 "Z", "K", "d", "1"}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// One writeString call. readsBack is what readString must return right after it when that differs
// from the value written: a character windows-1252 cannot hold comes back as "?", and a quoted
// value comes back without its quotes.
struct Write {
    std::string section, key, value;
    std::optional<std::string> readsBack = std::nullopt; // when not the value itself
};

// before is the file's content at the start, nullopt meaning no file at all; after is the exact
// bytes on disk once every write in `writes` has been made in order.
struct WriteCase {
    const char* what;
    std::optional<std::string> before; // nullopt: no file
    std::vector<Write> writes;
    std::string after;
};

// Prints only the row's label, as for ReadCase.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.what;
}

// Parameterized by WriteCase.
class IniWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyTheLinesItMust) {
    // Each write is read back at once with "<default>" as the default, so a key that was not
    // written shows as that marker and not as an empty string that an empty value would also give.
    const auto& c = GetParam();
    test::TempDir dir;
    // When before is nullopt no file is made, and the first write must create it.
    if (c.before)
        test::writeBytes(dir.file("ZOLT.INI"), *c.before);
    // The IniFile object is made once and used for every write of the row, so each later write
    // works on the file as the earlier ones left it.
    IniFile ini(dir.file("ZOLT.INI"));
    for (const auto& w : c.writes) {
        // Writes are made in the row's order; the "new file, two sections" row relies on this,
        // since its third write must find ZOLT already present and add Tipo under Ano.
        ini.writeString(w.section, w.key, w.value);
        EXPECT_EQ(ini.readString(w.section, w.key, "<default>"), w.readsBack.value_or(w.value))
            << c.what << ": reads back";
    }
    // A byte-for-byte comparison: lines not written keep their own endings, even a lone CR or LF,
    // while each line written or added ends with CRLF.
    EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")), c.after) << c.what;
    // A write that replaces the file through a temporary file must leave nothing else in the
    // folder, whether it renamed the file or removed it.
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"ZOLT.INI"})
        << "no temporary file left";
}

// Rows show that a replaced line keeps the key as the file spells it but loses its spacing, and a
// new key goes after the last non-blank line of the first section of that name, ahead of blank
// lines. CRLF is added first when the file lacks a final newline, and section "" puts its keys
// ahead of the first header. A line without "=" whose trimmed text is the key is filled in, and
// writing the value already stored leaves every byte. Without a mark files are written as
// windows-1252, "?" for what it cannot hold; a UTF-8 or UTF-16 mark keeps that encoding, and
// unreadable bytes ahead stay.
INSTANTIATE_TEST_SUITE_P(
    Table, IniWrite,
    testing::Values(
        WriteCase{"new file", std::nullopt, {{"ZOLT", "Ano", "2024"}}, "[ZOLT]\r\nAno=2024\r\n"},
        WriteCase{"new file, two sections",
                  std::nullopt,
                  {{"ZOLT", "Ano", "2024"}, {"COFIG", "CAMEXE", "C:\\x\\"}, {"ZOLT", "Tipo", "T"}},
                  "[ZOLT]\r\nAno=2024\r\nTipo=T\r\n[COFIG]\r\nCAMEXE=C:\\x\\\r\n"},
        WriteCase{"in place keeps the key spelling and the other lines byte for byte",
                  "; head\n\n[zolt]\n  ANO = 2010  \n\tTipo=S\r\n\n[X]\rK=1\r",
                  {{"ZOLT", "Ano", "2024"}},
                  "; head\n\n[zolt]\nANO=2024\r\n\tTipo=S\r\n\n[X]\rK=1\r"},
        WriteCase{"empty value keeps the entry",
                  "[ZOLT]\r\nAno=2024\r\n",
                  {{"ZOLT", "Ano", ""}},
                  "[ZOLT]\r\nAno=\r\n"},
        WriteCase{"append after last line of section, before blank lines",
                  "[ZOLT]\r\nA=1\r\n;c\r\n\r\n[COFIG]\r\nX=1\r\n",
                  {{"zolt", "B", "2"}},
                  "[ZOLT]\r\nA=1\r\n;c\r\nB=2\r\n\r\n[COFIG]\r\nX=1\r\n"},
        WriteCase{"append to first section of the name",
                  "[ZOLT]\r\nA=1\r\n[ZOLT]\r\nB=1\r\n",
                  {{"ZOLT", "B", "2"}},
                  "[ZOLT]\r\nA=1\r\nB=2\r\n[ZOLT]\r\nB=1\r\n"},
        WriteCase{"first key replaced",
                  "[ZOLT]\r\nA=1\r\na=2\r\n",
                  {{"ZOLT", "A", "3"}},
                  "[ZOLT]\r\nA=3\r\na=2\r\n"},
        WriteCase{"new section at the end, file without final newline",
                  "[ZOLT]\r\nA=1",
                  {{"COFIG", "CAMEXE", "x"}},
                  "[ZOLT]\r\nA=1\r\n[COFIG]\r\nCAMEXE=x\r\n"},
        WriteCase{"append to last section without final newline",
                  "[ZOLT]\nA=1",
                  {{"ZOLT", "B", "2"}},
                  "[ZOLT]\nA=1\r\nB=2\r\n"},
        WriteCase{"replace last line without final newline",
                  "[ZOLT]\nA=1",
                  {{"ZOLT", "A", "2"}},
                  "[ZOLT]\nA=2\r\n"},
        WriteCase{"section \"\" before the first header",
                  "[ZOLT]\r\nA=1\r\n",
                  {{"", "K", "v"}},
                  "K=v\r\n[ZOLT]\r\nA=1\r\n"},
        WriteCase{"line without = is filled in",
                  "[ZOLT]\r\n  ano  \r\nB=1\r\n",
                  {{"ZOLT", "Ano", "1"}},
                  "[ZOLT]\r\nano=1\r\nB=1\r\n"},
        WriteCase{"header with blanks is the section written to",
                  "[ Pad ]\r\nA=1\r\n",
                  {{"Pad", "B", "2"}, {"pad", "A", "3"}},
                  "[ Pad ]\r\nA=3\r\nB=2\r\n"},
        WriteCase{"same value leaves every byte, spacing and quotes included",
                  "[ZOLT]\n  Ano =  2024 \nK=\"x\"\nE=\n",
                  {{"ZOLT", "Ano", "2024"}, {"ZOLT", "K", "\"x\"", "x"}, {"zolt", "e", ""}},
                  "[ZOLT]\n  Ano =  2024 \nK=\"x\"\nE=\n"},
        WriteCase{"same value as the file's encoding stores it",
                  "[ZOLT]\r\nK=Exerc\xED"
                  "cio ?\r\n",
                  {{"ZOLT", "K", "Exercício ✓", "Exercício ?"}},
                  "[ZOLT]\r\nK=Exerc\xED"
                  "cio ?\r\n"},
        WriteCase{"windows-1252 on disk",
                  std::nullopt,
                  {{"ZOLT", "K", "Exercício € \u0081 ✓", "Exercício € \u0081 ?"}},
                  "[ZOLT]\r\nK=Exerc\xED"
                  "cio \x80 \x81 ?\r\n"},
        WriteCase{"utf-8 bom kept",
                  "\xEF\xBB\xBF[ZOLT]\r\nA=1\r\n",
                  {{"ZOLT", "K", "Exercício ✓"}},
                  "\xEF\xBB\xBF[ZOLT]\r\nA=1\r\nK=Exercício ✓\r\n"},
        WriteCase{"utf-16 le bom kept",
                  "\xFF\xFE[\0Z\0]\0\n\0"s,
                  {{"Z", "K", "í"}},
                  "\xFF\xFE[\0Z\0]\0\n\0K\0=\0\xED\0\r\0\n\0"s},
        WriteCase{"utf-16 be bom kept",
                  "\xFE\xFF\0[\0Z\0]"s,
                  {{"Z", "K", "€"}},
                  "\xFE\xFF\0[\0Z\0]\0\r\0\n\0K\0=\x20\xAC\0\r\0\n"s},
        WriteCase{"garbage survives",
                  "\x00\xFF[\x80\r\x9D"s,
                  {{"ZOLT", "K", "1"}},
                  "\x00\xFF[\x80\r\x9D\r\n[ZOLT]\r\nK=1\r\n"s}),
    [](const auto& info) { return "row" + std::to_string(info.index); });

// A CR, LF or NUL in the section, key or value is refused with EArgumentException, since written
// out it would end the line and start others, such as the [EVIL] section in the first case.
TEST(IniFile, LineBreaksAreRefusedAndNothingIsWritten) {
    test::TempDir dir;
    // Five refused writes follow; the file must still hold these exact bytes after all of them.
    const std::string before = "[ZOLT]\r\nA=1\r\n";
    test::writeBytes(dir.file("ZOLT.INI"), before);
    IniFile ini(dir.file("ZOLT.INI"));
    EXPECT_THROW(ini.writeString("ZOLT", "A", "x\r\n[EVIL]\r\nB=1"), EArgumentException);
    EXPECT_THROW(ini.writeString("ZOLT", "A", "x\ny"), EArgumentException);
    EXPECT_THROW(ini.writeString("ZOLT", "A\r", "1"), EArgumentException);
    EXPECT_THROW(ini.writeString("ZO\nLT", "A", "1"), EArgumentException);
    // The s suffix makes a std::string that holds the NUL; a plain literal would end at it, and
    // the call would get "a" alone.
    EXPECT_THROW(ini.writeString("ZOLT", "A", "a\0b"s), EArgumentException);
    EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")), before);

    // A refused write to a file that does not exist yet must not create it either.
    IniFile fresh(dir.file("NEW.INI"));
    EXPECT_THROW(fresh.writeString("S", "K", "\n"), EArgumentException);
    EXPECT_FALSE(platform::fileExists(dir.file("NEW.INI")));
}

// A key that a read could never find again is refused, and nothing is written;
// the names that look alike but read back are written.
TEST(IniFile, KeysThatCannotBeReadBackAreRefused) {
    // A key is refused when its line would read back as something else: a comment (";" after any
    // blanks), a key cut at its first "=", or a header, as "[k" with the value "v]" gives "[k=v]".
    // Names that only look alike are accepted: "[k" alone has no closing bracket, "k]" does not
    // start a header, a section name may hold brackets since a header runs to its last bracket,
    // and blanks around a key are trimmed on both writing and reading.
    const struct {
        const char* what;
        std::string section, key, value;
        bool refused;
    } cases[] = {
        {"comment", "ZOLT", ";k1", "v", true},
        {"comment after blanks", "ZOLT", " \t;k1", "v", true},
        {"equals sign", "ZOLT", "a=b", "v", true},
        {"only an equals sign", "ZOLT", "=", "v", true},
        {"header", "ZOLT", "[k]", "v", true},
        {"header closed by the value", "ZOLT", "[k", "v]", true},
        {"semicolon inside", "ZOLT", "k;1", "v", false},
        {"hash", "ZOLT", "#k", "v", false},
        {"bracket without a closing one", "ZOLT", "[k", "v", false},
        {"closing bracket only", "ZOLT", "k]", "v]", false},
        {"blanks around", "ZOLT", " \tk \t", "v", false},
        {"section with brackets", "a]b[c", "k", "v", false},
        {"section starting with a semicolon", ";S", "k", "v", false},
        {"section named \"\"", "", "k", "v", false},
        {"no name", "ZOLT", "", "v", false},
        {"only blanks", "ZOLT", " \t ", "v", false},
    };
    // Two sections with a key each, so accepted writes can be checked to leave the other keys
    // readable.
    const std::string before = "[ZOLT]\r\nA=1\r\n[Outra]\r\nB=2\r\n";
    // A fresh folder for each case, so every case starts from `before`.
    for (const auto& c : cases) {
        test::TempDir dir;
        test::writeBytes(dir.file("ZOLT.INI"), before);
        IniFile ini(dir.file("ZOLT.INI"));
        if (!c.refused) {
            // The second identical write must find the line the first added and replace it, not
            // add a duplicate; then readString must find the key as given.
            ini.writeString(c.section, c.key, c.value);
            ini.writeString(c.section, c.key, c.value);
            EXPECT_EQ(ini.readString(c.section, c.key, "<default>"), c.value) << c.what;
            EXPECT_EQ(ini.readString("ZOLT", "A", ""), "1") << c.what;
            EXPECT_EQ(ini.readString("Outra", "B", ""), "2") << c.what;
            continue;
        }
        // A refused write is tried twice; each attempt must throw with "nothing was written" in
        // its message, so the first leaves nothing behind that changes the second.
        for (int repeat = 0; repeat < 2; ++repeat) {
            try {
                ini.writeString(c.section, c.key, c.value);
                ADD_FAILURE() << c.what << ": written";
            } catch (const EArgumentException& e) {
                EXPECT_NE(std::string(e.what()).find("nothing was written"), std::string::npos)
                    << e.what();
            }
        }
        // After both refusals the file's bytes are the same as at the start.
        EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")), before) << c.what;
        // A missing file gets the same refusal, and no file is created for it.
        IniFile fresh(dir.file("NEW.INI"));
        EXPECT_THROW(fresh.writeString(c.section, c.key, c.value), EArgumentException) << c.what;
        EXPECT_FALSE(platform::fileExists(dir.file("NEW.INI"))) << c.what;
    }
}

// What a file holds, for a program that must not run on defaults by mistake.
TEST(IniFile, StateTellsAFileWithoutSettingsFromAnEmptyOne) {
    using Kind = IniFile::State::Kind;
    // Missing: no file; Empty: zero bytes; NoSettings: bytes with no header and no key line, such
    // as NULs, blank lines, comments or text without "="; Settings: at least one header or one
    // line with "=", even among unreadable bytes or in UTF-16.
    const struct {
        const char* what;
        std::optional<std::string> bytes; // nullopt: no file
        Kind kind;
    } cases[] = {
        {"missing", std::nullopt, Kind::Missing},
        {"empty", "", Kind::Empty},
        {"zeroed by a crash", std::string(4096, '\0'), Kind::NoSettings},
        {"binary", "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\x01\0\xFF\xFE"s, Kind::NoSettings},
        {"byte-order mark only", "\xEF\xBB\xBF", Kind::NoSettings},
        {"blank lines", "\r\n \t\r\n", Kind::NoSettings},
        {"comments only", "; ZOLT\r\n;Ano=2024\r\n", Kind::NoSettings},
        {"text without =", "Ano 2024\r\n", Kind::NoSettings},
        {"a header", "[ZOLT]\r\n", Kind::Settings},
        {"a key before any header", "Ano=2024\r\n", Kind::Settings},
        {"garbage holding a key line", "\x01\x02=\x03\r\n"s, Kind::Settings},
        {"utf-16 settings", "\xFF\xFE[\0Z\0]\0\r\0\n\0"s, Kind::Settings},
    };
    // Each case gets its own folder, and no file is written when bytes is nullopt.
    for (const auto& c : cases) {
        test::TempDir dir;
        if (c.bytes)
            test::writeBytes(dir.file("ZOLT.INI"), *c.bytes);
        // state() is called on a temporary IniFile, so nothing kept from an earlier read can sway
        // it.
        const auto state = IniFile(dir.file("ZOLT.INI")).state();
        EXPECT_EQ(state.kind, c.kind) << c.what;
        // reason stays empty for all four kinds; it is filled in the Unreadable case of the next
        // test.
        EXPECT_EQ(state.reason, "") << c.what;
    }
}

// bind makes a socket file at the path; open() fails on it with ENXIO, which gives a file that
// exists but cannot be read whoever runs the test.
TEST(IniFile, StateOfAFileThatCannotBeOpenedGivesTheSystemsReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Needs a POSIX socket file, which open() refuses whoever asks.";
#else
    test::TempDir dir;
    const std::string path = dir.file("ZOLT.INI");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // sun_path must hold the path and its terminating NUL, which the memcpy below copies along
    // with the path.
    ASSERT_LT(path.size(), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind creates the socket file at the path; closing the socket afterwards leaves that file in
    // place.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(sock);
    // state() reports Unreadable with the system's text for ENXIO as its reason.
    const IniFile ini(path);
    const auto state = ini.state();
    EXPECT_EQ(state.kind, IniFile::State::Kind::Unreadable);
    EXPECT_EQ(state.reason, std::strerror(ENXIO));
    // readString does not throw on an unreadable file: it returns the default as for an empty one.
    EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "d") << "readers still take it as empty";
#endif
}

// The first write creates the file; chmod 0444 then makes it read-only, so the second write must
// throw EIniFileException with "Unable to write to" and the path, and the key written first must
// stay on disk and readable.
TEST(IniFile, ReadOnlyFileIsRefusedAndEarlierKeysStay) {
    test::TempDir dir;
    const std::string path = dir.file("ZOLT.INI");
    IniFile ini(path);
    ini.writeString("ZOLT", "Ano", "2024");
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    try {
        ini.writeString("ZOLT", "Tipo", "SERVIDOR");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    }
    EXPECT_EQ(test::readBytes(path), "[ZOLT]\r\nAno=2024\r\n");
    EXPECT_EQ(ini.readString("ZOLT", "Ano", ""), "2024");
}

// A settings file that is a link to a missing file (a share not mounted): the
// engine finds it under any spelling, writes through it, and never puts a
// file in its place; where the target's folder is missing it says so.
TEST(IniFile, DanglingLinkStaysALink) {
#ifdef _WIN32
    GTEST_SKIP() << "the C++ runtime of the Windows build makes no symbolic links";
#else
    namespace fs = std::filesystem;
    // The link Zolt.ini points, by a relative path, at share/ZOLT.INI, whose folder exists but
    // which does not.
    test::TempDir dir;
    ASSERT_TRUE(platform::createDir(dir.file("share")));
    const std::string link = dir.file("Zolt.ini");
    fs::create_symlink("share/ZOLT.INI", link);
    // Asked for as ZOLT.INI, the IniFile finds the link under its own spelling and fileName
    // reports that path.
    IniFile ini(dir.file("ZOLT.INI"));
    EXPECT_EQ(ini.fileName(), link);
    // A link to a missing file reads as empty: the default comes back.
    EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "d");
    // The write goes through the link: the link stays a link and the new content is in
    // share/ZOLT.INI.
    ini.writeString("ZOLT", "Ano", "2024");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::readBytes(dir.file("share/ZOLT.INI")), "[ZOLT]\r\nAno=2024\r\n");
    EXPECT_EQ(platform::listDir(dir.path()), (std::vector<std::string>{"Zolt.ini", "share"}));

    // The link now points at a file in a folder that does not exist.
    fs::remove(link);
    fs::create_symlink(dir.file("unmounted/ZOLT.INI"), link);
    // The write must throw EIniFileException whose message names the link and its target and says
    // that nothing was written and the link was kept.
    try {
        ini.writeString("ZOLT", "Ano", "2025");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "O arquivo de configuração " + link + " é um link simbólico para " +
                      dir.file("unmounted/ZOLT.INI") +
                      ", cuja pasta não existe (um compartilhamento não montado?). Nada foi "
                      "gravado; o link foi mantido.");
    }
    // A link pointing at itself cannot be resolved; the write must throw and the link must remain,
    // with no file made beside it.
    fs::remove(link);
    fs::create_symlink("Zolt.ini", link);
    EXPECT_THROW(ini.writeString("ZOLT", "Ano", "2025"), EIniFileException);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(platform::listDir(dir.path()), (std::vector<std::string>{"Zolt.ini", "share"}));
#endif
}

// The file is made read-only, so only a write that is never carried out can succeed: writeString
// must compare the new value with the stored one and do nothing when they match.
TEST(IniFile, WritingTheStoredValueTouchesNothing) {
    test::TempDir dir;
    const std::string path = dir.file("ZOLT.INI");
    test::writeBytes(path, "[ZOLT]\r\nAno = 2024\r\n");
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0); // any real write would be refused now
    IniFile ini(path);
    EXPECT_NO_THROW(ini.writeString("ZOLT", "Ano", "2024"));
    // Section, key and value are trimmed before the comparison, so "zolt", " ano " and " 2024"
    // match the stored "Ano = 2024" and also need no write.
    EXPECT_NO_THROW(ini.writeString("zolt", " ano ", " 2024"));
    // A different value needs a real write, which the read-only file refuses.
    EXPECT_THROW(ini.writeString("ZOLT", "Ano", "2025"), EIniFileException);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    // A file replaced by rename would have a new inode; the same inode shows the file was never
    // replaced.
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, never replaced";
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"ZOLT.INI"});
}

// A write killed before its rename leaves NAME.tmp-XXXXXX beside the file; the
// next write of that file removes it, unless another write holds it.
TEST(IniFile, LeftoversOfKilledWritesAreRemoved) {
#ifdef _WIN32
    // The skip text gives the reason this test is POSIX only.
    GTEST_SKIP() << "Leftovers are told apart by flock, a POSIX lock; Windows writes settings "
                    "through WritePrivateProfileStringW, which leaves none.";
#else
    // stale and busy have the form NAME.tmp- plus six characters; ZOLT.INI.tmp-abc has three and
    // OTHER.INI.tmp-a1B2c3 belongs to another file, so neither is a leftover of ZOLT.INI.
    test::TempDir dir;
    const std::string stale = dir.file("ZOLT.INI.tmp-a1B2c3");
    const std::string busy = dir.file("ZOLT.INI.tmp-zzzzzz");
    for (const std::string& f : {stale, busy, dir.file("ZOLT.INI.tmp-abc"),
                                 dir.file("OTHER.INI.tmp-a1B2c3"), dir.file("ZOLT.INI")})
        test::writeBytes(f, "[ZOLT]\r\nAno=2010\r\n");
    // An exclusive flock on busy stands for a write that is still running; the write below must
    // leave that file alone.
    const int held = ::open(busy.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    // This write removes stale, the only leftover of ZOLT.INI that no one holds, and then stores
    // the new value.
    IniFile(dir.file("ZOLT.INI")).writeString("ZOLT", "Ano", "2024");
    ::close(held);
    // stale is gone; the other three files stay.
    EXPECT_EQ(platform::listDir(dir.path()),
              (std::vector<std::string>{"OTHER.INI.tmp-a1B2c3", "ZOLT.INI", "ZOLT.INI.tmp-abc",
                                        "ZOLT.INI.tmp-zzzzzz"}));
    EXPECT_EQ(IniFile(dir.file("ZOLT.INI")).readString("ZOLT", "Ano", ""), "2024");
#endif
}

// Two programs writing one settings file at once (two tools, or the tool and
// another writer of this engine): each writes its own key many times. Neither
// may take the other's temporary file for a leftover, and neither may put back
// a file read before the other's write: every write succeeds and each key ends
// with its writer's last value.
TEST(IniFile, TwoProcessesWritingOneFileLoseNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows writes settings through WritePrivateProfileStringW, which keeps no "
                    "temporary files and takes its own turns.";
#else
    // 1500 writes in each process, enough for their writes to overlap many times.
    constexpr int kWrites = 1500;
    test::TempDir dir;
    const std::string path = dir.file("ZOLT.INI");
    test::writeBytes(path, "[ZOLT]\r\nAno=2024\r\n");
    // Both children block reading this pipe until the parent closes its write end; the read then
    // returns end of file in both, so they start together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    const char* const keys[] = {"EscritorA", "EscritorB"};
    std::vector<pid_t> writers;
    for (const char* key : keys) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child closes its own copy of the write end first; while any process held one, its
        // read would never see end of file.
        if (child == 0) {
            ::close(start[1]);
            char go;
            (void)!::read(start[0], &go, 1); // both start together, when the pipe closes
            // Failures are counted and only the first is printed, so a fault that repeats does not
            // fill the log.
            int failed = 0;
            for (int i = 1; i <= kWrites; ++i) {
                try {
                    // A new IniFile for each write, so every write reads the file afresh as a
                    // separate program would.
                    IniFile(path).writeString("ZOLT", key, std::to_string(i));
                } catch (const std::exception& e) {
                    if (failed++ == 0)
                        std::fprintf(stderr, "%s, write %d: %s\n", key, i, e.what());
                }
            }
            ::_exit(failed > 100 ? 100 : failed);
        }
        writers.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);
    // Exit status 0 from each child means none of its writes failed.
    for (std::size_t k = 0; k < writers.size(); ++k) {
        int status = 0;
        ASSERT_EQ(::waitpid(writers[k], &status, 0), writers[k]);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << keys[k] << ": writes that failed (at most 100 told)";
    }
    // Each key must end at "1500", its writer's last value: a write that put back a file read
    // before the other's write would have lost a later value.
    const IniFile ini(path);
    for (const char* key : keys)
        EXPECT_EQ(ini.readString("ZOLT", key, "<missing>"), std::to_string(kWrites))
            << key << ": its last write was lost";
    // The key present before both writers must survive every replacement, and no temporary file
    // may remain.
    EXPECT_EQ(ini.readString("ZOLT", "Ano", ""), "2024");
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"ZOLT.INI"})
        << "no temporary file is left";
#endif
}

// A user who may write the settings file but not its folder (no temporary file
// can be made there): the file is written in place, as on Windows.
TEST(IniFile, WritableFileInAFolderThatTakesNoNewFile) {
#ifdef _WIN32
    GTEST_SKIP() << "Needs fork and setuid to write as another user, and POSIX folder modes.";
#else
    // The file is writable by anyone (0666) but its folder takes no new files (0555); dir at 0755
    // lets another user reach the folder.
    test::TempDir dir;
    const std::string folder = dir.file("prog");
    const std::string path = folder + "/ZOLT.INI";
    ASSERT_TRUE(platform::createDir(folder));
    test::writeBytes(path, "[ZOLT]\r\nAno=2010\r\nTipo=SERVIDOR\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);

    // Root writes every folder: the write runs as another user then.
    const bool asOther = ::geteuid() == 0;
    // The writes run in a child, so that when the test runs as root the child can become another
    // user without changing the test process.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit status 3 means the child could not become another user.
        if (asOther && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Exit status 4: the folder accepted new files, so the test would not show a write without
        // a temporary file.
        if (::access(folder.c_str(), W_OK) == 0)
            ::_exit(4); // the folder must refuse new files for this test to mean anything
        // One write replaces a value, the other appends a key; both must succeed by writing the
        // file itself.
        try {
            IniFile(path).writeString("ZOLT", "Ano", "2024");
            IniFile(path).writeString("ZOLT", "Novo", "x");
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Any exit other than 0 is a failure; the message tells what each status means.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: write failed, 3: could not become another user, "
                                         "4: the folder took new files";
    ::chmod(folder.c_str(), 0755);
    // Ano is replaced where it stood and Novo appended after the section's last line, with Tipo
    // unchanged between them.
    EXPECT_EQ(test::readBytes(path), "[ZOLT]\r\nAno=2024\r\nTipo=SERVIDOR\r\nNovo=x\r\n");
    // Only the settings file is in the folder, so nothing was created beside it.
    EXPECT_EQ(platform::listDir(folder), std::vector<std::string>{"ZOLT.INI"});
#endif
}

// A write to a file in a missing folder must throw "Unable to write to" with the path, and must
// not create the folder.
TEST(IniFile, MissingFolderIsNeverCreated) {
    test::TempDir dir;
    const std::string path = dir.file("missing/ZOLT.INI");
    IniFile ini(path);
    try {
        ini.writeString("ZOLT", "Ano", "2024");
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_STREQ(e.what(), ("Unable to write to " + path).c_str());
    }
    EXPECT_FALSE(platform::dirExists(dir.file("missing")));
}

// A new file asked for as Zolt.ini is created as ZOLT.INI, and fileName reports that spelling; a
// later IniFile for zolt.ini finds it too.
TEST(IniFile, FileNamesAreFoundWithoutRegardToCase) {
    test::TempDir dir;
    IniFile a(dir.file("Zolt.ini"));
    a.writeString("ZOLT", "Ano", "2024");
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"ZOLT.INI"})
        << "a new settings file is created as ZOLT.INI";
    EXPECT_EQ(a.fileName(), dir.file("ZOLT.INI"));
    EXPECT_EQ(IniFile(dir.file("zolt.ini")).readString("zolt", "ano", ""), "2024");

    // The capital spelling applies to ZOLT.INI only here: system.ini is created as given.
    IniFile other(dir.file("system.ini"));
    other.writeString("SYSTEM", "DLL", "x");
    EXPECT_TRUE(platform::fileExists(dir.file("system.ini"))) << "other names as given";

    // An existing file is found under another spelling, and the write keeps the name the file
    // already has.
    test::TempDir dir2;
    test::writeBytes(dir2.file("zolt.INI"), "[ZOLT]\r\nAno=2010\r\n");
    IniFile b(dir2.file("ZOLT.INI"));
    EXPECT_EQ(b.readString("ZOLT", "Ano", ""), "2010");
    b.writeString("ZOLT", "Ano", "2011");
    EXPECT_EQ(platform::listDir(dir2.path()), std::vector<std::string>{"zolt.INI"})
        << "the existing spelling is kept";
    EXPECT_EQ(test::readBytes(dir2.file("zolt.INI")), "[ZOLT]\r\nAno=2011\r\n");
}

// With five files that differ only in case, the smallest name in byte order is taken: capitals
// sort before small letters, so ZOLT.INI is first, then Zolt.ini, since 'O' (0x4F) sorts before
// 'o' (0x6F), then zolt.ini.
TEST(IniFile, AmongSpellingsOfOneNameTheFirstInByteOrderIsTaken) {
    // Only a case-sensitive file system can hold more than one spelling.
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names hold one spelling only";
#endif
    // Each row: the spelling asked for and the one that must be opened.
    const struct {
        const char* requested;
        const char* taken;
    } cases[] = {
        {"ZOLT.INI", "ZOLT.INI"},     {"zolt.ini", "ZOLT.INI"},     {"Zolt.Ini", "ZOLT.INI"},
        {"system.ini", "SYSTEM.ini"}, {"SYSTEM.INI", "SYSTEM.ini"},
    };
    test::TempDir dir;
    // Each file stores its own name as K, so reading K shows which file was opened.
    for (const char* f : {"zolt.ini", "ZOLT.INI", "Zolt.ini", "system.ini", "SYSTEM.ini"})
        test::writeBytes(dir.file(f), std::string("[S]\r\nK=") + f + "\r\n");
    for (const auto& c : cases) {
        IniFile ini(dir.file(c.requested));
        EXPECT_EQ(ini.fileName(), dir.file(c.taken)) << c.requested;
        // readString must have read the file fileName names, so K holds that file's own name.
        EXPECT_EQ(ini.readString("S", "K", ""), c.taken) << c.requested;
    }
}

// spellingFoundAtOnce returns a path only when the rows' rule decides the spelling without a
// listing: the all-capitals spelling must exist and must not be the same file as the all-small
// one; otherwise it returns nullopt and the folder must be listed.
TEST(IniFile, ASpellingIsTakenWithoutListingOnlyWhenCertain) {
#ifdef _WIN32
    GTEST_SKIP() << "the folder is always listed on Windows";
#else
    // The hard link below gives C.INI a second name, c.ini, both naming one file.
    test::TempDir dir;
    for (const char* f : {"A.INI", "B.INI", "b.ini", "C.INI", "d.ini", "123"})
        test::writeBytes(dir.file(f), "x");
    // One file under two spellings, as a share that ignores case shows it.
    ASSERT_EQ(::link(dir.file("C.INI").c_str(), dir.file("c.ini").c_str()), 0);
    // Each row: the spelling asked for and the path expected without listing, nullptr meaning
    // none.
    const struct {
        const char* name;
        const char* atOnce; // nullptr: the folder must be listed
    } cases[] = {
        {"A.INI", "A.INI"}, // the only spelling
        {"a.Ini", "A.INI"}, // the capitals exist: they sort first
        {"B.INI", "B.INI"}, // sorts before the other file
        {"b.ini", "B.INI"}, // asked for in small letters
        {"C.INI", nullptr}, // the small-letter spelling is the same file
        {"D.INI", nullptr}, // no spelling in capitals
        {"d.ini", nullptr}, // no spelling in capitals either
        {"123", nullptr},   // nothing to spell otherwise
    };
    // The folder is passed with its trailing slash, and the expected path is the folder plus the
    // file's name.
    const std::string folder = dir.path() + "/";
    for (const auto& c : cases) {
        const auto found = inifile::spellingFoundAtOnce(folder, c.name);
        // "-" stands in for nullopt so both sides compare as strings.
        EXPECT_EQ(found.value_or("-"), c.atOnce ? folder + c.atOnce : "-") << c.name;
    }
#endif
}

// Without a read scope the file is looked for and read at every call: missing at the first read,
// then found under the spelling zolt.ini once written, which fileName then reports.
TEST(IniFile, FileIsReadAfreshAtEveryCall) {
    test::TempDir dir;
    IniFile ini(dir.file("ZOLT.INI"));
    EXPECT_EQ(ini.readString("ZOLT", "Ano", "none"), "none");
    test::writeBytes(dir.file("zolt.ini"), "[ZOLT]\nAno=1\n");
    EXPECT_EQ(ini.readString("ZOLT", "Ano", "none"), "1");
    EXPECT_EQ(ini.fileName(), dir.file("zolt.ini"));
}

// The same answers from a file read afresh at every call and from one kept by
// a read scope (its sections and keys found by name), writes included.
TEST(IniFile, SectionsAndKeys) {
    // The same checks run twice, once reading afresh at every call and once within a scope that
    // keeps the parsed file.
    for (const bool scoped : {false, true}) {
        SCOPED_TRACE(scoped ? "within a read scope" : "read afresh");
        // The scope is emplaced only in the scoped pass and ends with the iteration.
        std::optional<IniReadScope> scope;
        if (scoped)
            scope.emplace();
        test::TempDir dir;
        // Holds keys before any header, a line without "=", a comment, keys differing only in
        // case, an empty section, a second [zolt] and a "[]" header.
        test::writeBytes(dir.file("ZOLT.INI"),
                         "top=1\r\n[ZOLT]\r\nA=1\r\nnokey\r\n;B=2\r\nb=2\r\na=3\r\n\r\n[Empty]\r\n"
                         "[COFIG]\r\nCAMEXE=x\r\n[zolt]\r\nC=4\r\n[]\r\nE=5\r\n");
        IniFile ini(dir.file("ZOLT.INI"));
        // Section "" exists through the key before the first header; Empty exists though it holds
        // no keys.
        EXPECT_TRUE(ini.sectionExists("zolt"));
        EXPECT_TRUE(ini.sectionExists("EMPTY"));
        EXPECT_TRUE(ini.sectionExists(""));
        EXPECT_FALSE(ini.sectionExists("other"));
        EXPECT_TRUE(ini.valueExists("ZOLT", "B"));
        // A line without "=" is no key.
        EXPECT_FALSE(ini.valueExists("ZOLT", "nokey"));
        EXPECT_FALSE(ini.valueExists("COFIG", "A"));
        EXPECT_FALSE(ini.valueExists("ZOLT", "C")) << "only the first section of a name";
        EXPECT_FALSE(ini.valueExists("", "E")) << "\"[]\" is no section \"\"";
        EXPECT_EQ(ini.readString("", "top", "d"), "1");
        EXPECT_EQ(ini.readString(" zolt ", "a", "d"), "1");
        // Only the first key of each name is listed: "a" duplicates "A", and ";B" is a comment.
        EXPECT_EQ(ini.readSectionKeys("ZOLT"), (std::vector<std::string>{"A", "b"}));
        EXPECT_EQ(ini.readSectionKeys(""), (std::vector<std::string>{"top"}));
        using Values = std::vector<std::pair<std::string, std::string>>;
        EXPECT_EQ(ini.readSection("zolt"), (Values{{"A", "1"}, {"b", "2"}}));
        EXPECT_TRUE(ini.readSection("missing").empty());
        EXPECT_TRUE(ini.readSectionKeys("missing").empty());
        // Each name is listed once, as its first header spells it, in file order.
        EXPECT_EQ(ini.readSections(), (std::vector<std::string>{"ZOLT", "Empty", "COFIG", ""}));

        // Only the first matching line, "A=1", is deleted, so the later "a=3" answers for A.
        ini.deleteKey("ZOLT", "a");
        EXPECT_EQ(ini.readString("ZOLT", "A", "d"), "3") << "the later duplicate shows now";
        // Erasing removes the first zolt section from its header up to the next header, its
        // comment and blank line included; the names erased or deleted next do not exist and
        // change nothing.
        ini.eraseSection("zolt");
        ini.eraseSection("nothing");
        ini.deleteKey("nothing", "x");
        EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")),
                  "top=1\r\n[Empty]\r\n[COFIG]\r\nCAMEXE=x\r\n[zolt]\r\nC=4\r\n[]\r\nE=5\r\n");
        // With the first section gone, the later [zolt] answers.
        EXPECT_EQ(ini.readString("ZOLT", "C", "d"), "4") << "the later section shows now";
        // Erasing section "" removes the keys before the first header; the "[]" header and its key
        // stay.
        ini.eraseSection("");
        EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")),
                  "[Empty]\r\n[COFIG]\r\nCAMEXE=x\r\n[zolt]\r\nC=4\r\n[]\r\nE=5\r\n");
        // After that "" no longer exists, so a "[]" header does not make section "".
        EXPECT_FALSE(ini.sectionExists(""));

        // Erasing or deleting in a file that does not exist must not create it.
        IniFile none(dir.file("none.ini"));
        none.eraseSection("x");
        none.deleteKey("x", "y");
        EXPECT_FALSE(platform::fileExists(dir.file("none.ini")))
            << "nothing to remove, no file made";
    }
}

// Within a read scope, a file is parsed once: what another program writes
// after that is not seen until the scope ends, what this one writes at once;
// a file missing at the first read is looked for again.
TEST(IniFile, ReadScopeKeepsOneStateOfEachFile) {
#ifdef _WIN32
    GTEST_SKIP() << "every read asks the system's functions on Windows";
#endif
    // The file starts with Ano=1; writeFileAtomic stands for another program changing it.
    test::TempDir dir;
    const std::string path = dir.file("ZOLT.INI");
    test::writeBytes(path, "[ZOLT]\r\nAno=1\r\n");
    IniFile ini(path);
    {
        // The first read within the scope parses the file and keeps it.
        const IniReadScope outer;
        EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "1");
        // Replaced from outside; the kept parse still answers 1.
        ASSERT_TRUE(platform::writeFileAtomic(path, "[ZOLT]\r\nAno=2\r\n"));
        {
            // An inner scope uses what the outer one kept rather than reading again.
            const IniReadScope inner;
            EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "1");
        }
        // Another spelling of the same file finds the same kept state.
        EXPECT_EQ(IniFile(dir.file("zolt.ini")).readString("ZOLT", "Ano", "d"), "1")
            << "the same file under another spelling";
        EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "1") << "the inner scope kept nothing";
        // A write reads the file from disk before changing it, so it sees Ano=2 and keeps it along
        // with Tipo.
        ini.writeString("ZOLT", "Tipo", "SERVIDOR");
        EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "2") << "a write reads the file afresh";
        EXPECT_EQ(ini.readString("ZOLT", "Tipo", "d"), "SERVIDOR");

        // A file missing at the first read is looked for again at the next, and found under the
        // spelling later.ini.
        IniFile later(dir.file("LATER.INI"));
        EXPECT_EQ(later.readString("S", "K", "d"), "d");
        test::writeBytes(dir.file("later.ini"), "[S]\r\nK=v\r\n");
        EXPECT_EQ(later.readString("S", "K", "d"), "v");
        EXPECT_EQ(later.fileName(), dir.file("later.ini"));
        // Changed from outside again; only a read after the outer scope ends sees 3.
        ASSERT_TRUE(platform::writeFileAtomic(path, "[ZOLT]\r\nAno=3\r\n"));
    }
    EXPECT_EQ(ini.readString("ZOLT", "Ano", "d"), "3");
}

// The write stores all 5000 characters; the read gives the first 2047 of them.
TEST(IniFile, LongValuesAreWrittenWholeAndReadCut) {
    test::TempDir dir;
    IniFile ini(dir.file("ZOLT.INI"));
    const std::string value(5000, 'v');
    ini.writeString("ZOLT", "K", value);
    EXPECT_EQ(test::readBytes(dir.file("ZOLT.INI")), "[ZOLT]\r\nK=" + value + "\r\n");
    EXPECT_EQ(ini.readString("ZOLT", "K", ""), value.substr(0, 2047));
    // Characters are counted as Windows counts them (UTF-16 units).
    const std::string wide = std::string(2046, 'w') + "😀";
    // The UTF-8 mark makes the file read as UTF-8, so the emoji is one character of two units.
    test::writeBytes(dir.file("U.INI"), "\xEF\xBB\xBF[S]\nK=" + wide + "\n");
    EXPECT_EQ(IniFile(dir.file("U.INI")).readString("S", "K", ""), std::string(2046, 'w'));
}

TEST(IniFile, BinaryGarbageNeverCrashes) {
    test::TempDir dir;
    std::string bytes;
    // A fixed seed makes the same bytes at every run.
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245 + 12345;
        const char pick = char(seed >> 16);
        // Every seventh byte is taken from "\r\n[=;]" by i % 6, which stays within its six
        // characters, so the garbage holds line ends, brackets, equals signs and semicolons.
        bytes += (i % 7 == 0) ? "\r\n[=;]"[i % 6] : pick;
    }
    // The same bytes with no mark, the UTF-8 mark and the two UTF-16 marks.
    for (const std::string& prefix : {""s, "\xEF\xBB\xBF"s, "\xFF\xFE"s, "\xFE\xFF"s}) {
        test::writeBytes(dir.file("G.INI"), prefix + bytes);
        IniFile ini(dir.file("G.INI"));
        (void)ini.readString("ZOLT", "Ano", "");
        (void)ini.readSectionKeys("");
        // The content before the write, for the comparison below.
        const std::string before = test::readBytes(dir.file("G.INI"));
        ini.writeString("ZOLT", "Ano", "2024");
        // However the garbage parses, the written key must read back.
        EXPECT_EQ(ini.readString("ZOLT", "Ano", ""), "2024");
        const std::string after = test::readBytes(dir.file("G.INI"));
        // The old content must start the new file unchanged; the cut drops a final byte when the
        // content after the mark has an odd length. Here the 20000 bytes after the mark are even,
        // so for "\xFF\xFE" (20002 - 2) % 2 is 0 and the whole old file is compared.
        EXPECT_EQ(after.substr(0, before.size() - (before.size() - prefix.size()) % 2),
                  before.substr(0, before.size() - (before.size() - prefix.size()) % 2))
            << "the garbage stays as it was";
    }
}

} // namespace
