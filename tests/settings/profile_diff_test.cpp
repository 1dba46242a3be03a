// The settings engine against the Windows private-profile functions, on a
// corpus of odd settings files: both read every file, and must give the same
// values. Where they differ on purpose, the case names the difference and why.
// Built only for Windows, where both are at hand (the engine is compiled into
// this program; the Windows functions are called directly).
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/profile_win32.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

using namespace vordex;
using namespace std::string_literals;

namespace {

// One read made against both readers; the default "<default>" lets a missing key show up as that
// text, so a missing key is not mistaken for one stored empty.
struct Query {
    std::string section, key, def = "<default>";
};

// A difference kept on purpose: each side's value and why.
struct Difference {
    // If two Differences name the same index, the search in the test keeps the last one.
    std::size_t query; // index into the case's queries
    std::string engine, windows;
    // Added to the failure trace only for the query it belongs to.
    const char* why;
};

// The bytes are written to disk unchanged, so they may hold CR, LF, byte-order marks and NULs;
// differences defaults to empty, so every query must read the same on both sides.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<Query> queries;
    std::vector<Difference> differences = {};
};

// gtest calls this to print a parameter, so a failure names the case instead of dumping the
// struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// The long values and the long default of the corpus.
const std::string kLong2047(2047, 'L'), kLong3000(3000, 'M');

// Literals that hold a NUL carry the s suffix: a plain literal would turn into a std::string that
// stops at the first NUL, and "[S]\r\nA=ab\0cd..." would lose everything after "ab".
const Case kCorpus[] = {
    {"blanks around names and values",
     " \t[ZOLT]\t \r\n  Ano \t=\t 2024  \r\nTipo=  SERVIDOR\r\nVazio= \t\r\n\t=semnome\r\n",
     {{"ZOLT", "Ano"}, {"ZOLT", "Tipo"}, {"ZOLT", "Vazio"}, {" zolt ", " ANO "}, {"ZOLT", ""}}},
    {"blanks inside the brackets",
     "[ Pad ]\r\nK=1\r\n[\tTab\t]\r\nK=2\r\n",
     {{"Pad", "K"}, {" Pad ", "K"}, {"Tab", "K"}}},
    {"quotes",
     "[Q]\r\nA=\"x y\"\r\nB='z'\r\nC=\"x'\r\nD=\"\r\nE=\"\"\r\nF= \" p \" "
     "\r\nG=\"\"x\"\"\r\nH=a\"b\"\r\n",
     {{"Q", "A"},
      {"Q", "B"},
      {"Q", "C"},
      {"Q", "D"},
      {"Q", "E"},
      {"Q", "F"},
      {"Q", "G"},
      {"Q", "H"}}},
    {"comments",
     "; top\r\n[C]\r\n;K=1\r\n  ;L=2\r\n#M=3\r\nN=a;b\r\nO=x ; y\r\n[D] ; after\r\nP=1\r\n",
     {{"C", ";K"}, {"C", ";L"}, {"C", "K"}, {"C", "#M"}, {"C", "N"}, {"C", "O"}, {"D", "P"}},
     {{0, "<default>", "1",
       "a line starting with \";\" is a comment for the engine; Wine reads it as a key named "
       "\";K\" (no caller asks for such a key)"},
      {1, "<default>", "2", "the same, for an indented comment line"}}},
    {"letter case",
     "[zolt]\r\nano=1\r\n[COFIG]\r\nCamExe=C:\\X\\\r\n[Ação]\r\nK=1\r\n",
     {{"ZOLT", "ANO"}, {"cofig", "camexe"}, {"Ação", "k"}}},
    {"duplicate sections and keys",
     "[ZOLT]\r\nA=1\r\na=2\r\n[Outra]\r\nX=1\r\n[zolt]\r\nA=3\r\nB=4\r\n",
     {{"ZOLT", "A"}, {"ZOLT", "B"}, {"zolt", "a"}, {"Outra", "X"}}},
    {"keys before the first header",
     "K=0\r\nL=\r\n[S]\r\nK=1\r\n",
     {{"", "K"}, {"", "L"}, {"S", "K"}}},
    {"lines that are no keys",
     "[S]\r\nSemIgual\r\n[semfecho\r\nK=1\r\n=v\r\n",
     {{"S", "SemIgual"}, {"S", "K"}, {"semfecho", "K"}}},
    {"header to the last bracket",
     "[a]b]\r\nK=1\r\n[x] y]z\r\nK=2\r\n",
     {{"a]b", "K"}, {"x] y", "K"}}},
    {"no final newline", "[S]\r\nA=1\r\nB=fim", {{"S", "A"}, {"S", "B"}}},
    {"line endings LF, CR, mixed",
     "[S]\nA=1\rB=2\r\nC=3\n\r\nD=4",
     {{"S", "A"}, {"S", "B"}, {"S", "C"}, {"S", "D"}}},
    {"empty file", "", {{"S", "A"}, {"", "A"}}},
    {"long values",
     "[S]\r\nK47=" + kLong2047 + "\r\nK3000=" + kLong3000 + "\r\nDepois=ok\r\n",
     {{"S", "K47"}, {"S", "K3000"}, {"S", "Depois"}}},
    {"Windows-1252 text",
     "[ZOLT]\r\nCaminho=C:\\Exerc\xED"
     "cio\\S\xC3O JOS\xC9\\\r\nEuro=\x80 \x9C\r\nBuracos=\x81\x8D\x8F\x90\x9D\r\n"
     "NBSP=\xA0x\xA0\r\n",
     {{"ZOLT", "Caminho"}, {"ZOLT", "Euro"}, {"ZOLT", "Buracos"}, {"ZOLT", "NBSP"}}},
    {"UTF-8 with byte-order mark",
     "\xEF\xBB\xBF[ZOLT]\r\nAno=2024\r\nCidade=S\xC3\xA3o Jos\xC3\xA9\r\n",
     {{"ZOLT", "Ano"}, {"ZOLT", "Cidade"}}},
    {"UTF-16 LE with byte-order mark",
     "\xFF\xFE[\0Z\0]\0\r\0\n\0K\0=\0\xE7\0\xE3\0o\0\r\0\n\0L\0=\0\xAC\x20\r\0\n\0"s,
     {{"Z", "K"}, {"Z", "L"}}},
    {"UTF-16 BE with byte-order mark",
     "\xFE\xFF\0[\0Z\0]\0\r\0\n\0K\0=\0\xE7\0\xE3\0o\0\r\0\n"s,
     {{"Z", "K"}}},
    {"NUL bytes",
     "[S]\r\nA=ab\0cd\r\nB=2\r\nK\0=1\r\n[T\0U]\r\nC=3\r\n"s,
     {{"S", "A"}, {"S", "B"}, {"S", "K"}, {"T", "C"}},
     {{2, "<default>", "1",
       "the engine ends a line at its NUL, so \"K\\0=1\" holds no \"=\" and is no key; Wine ends "
       "only the key name there and keeps the value after the \"=\""}}},
    {"default with blanks",
     "[S]\r\nA=1\r\n",
     {{"S", "Falta", "  padrão  "}, {"S", "Falta", " "}, {"S", "Falta", ""}}},
    {"default with quotes",
     "[S]\r\nA=1\r\n",
     {{"S", "Falta", "\"DEF\""},
      {"S", "Falta", "'DEF'"},
      {"S", "Falta", "\" a b \"  "},
      {"S", "Falta", "\"\""},
      {"S", "Falta", "\""},
      {"S", "Falta", "\"DEF'"},
      {"S", "Falta", " \"DEF\""},
      {"S", "Falta", kLong3000}}},
};

// Runs the test below once per entry of kCorpus.
class ProfileDiff : public testing::TestWithParam<Case> {};

TEST_P(ProfileDiff, EngineReadsWhatTheWindowsFunctionsRead) {
    const Case& c = GetParam();
    // Both files go in this one folder, so the two readers only ever differ in the file they are
    // given.
    test::TempDir dir;
    // One copy each: neither reader ever sees the other's file.
    const std::string engineFile = dir.file("engine.ini"), windowsFile = dir.file("windows.ini");
    test::writeBytes(engineFile, c.bytes);
    test::writeBytes(windowsFile, c.bytes);
    // Built once for the whole case, so later queries also show whether an earlier read changed
    // the engine's view of the file.
    const IniFile engine(engineFile);
    for (std::size_t i = 0; i < c.queries.size(); ++i) {
        const Query& q = c.queries[i];
        SCOPED_TRACE("[" + q.section + "] " + q.key);
        // Both reads get the same default, so an absent key must fall back the same way on both
        // sides, blanks and quotes in the default included.
        const std::string e = engine.readString(q.section, q.key, q.def);
        const std::string w = winprofile::readString(windowsFile, q.section, q.key, q.def);
        // A linear search by query index; null means no kept difference for this query.
        const Difference* d = nullptr;
        for (const auto& x : c.differences)
            if (x.query == i)
                d = &x;
        // Without a kept difference the two values must be equal, whatever they are.
        if (!d) {
            EXPECT_EQ(e, w);
            continue;
        }
        // With one, each side is checked against its own recorded value (Windows first), and the
        // reason is added to the trace.
        SCOPED_TRACE(d->why);
        EXPECT_EQ(w, d->windows);
        EXPECT_EQ(e, d->engine);
    }
    // Compared only after all the queries, so a write made by any read of either reader shows up
    // here.
    EXPECT_EQ(test::readBytes(engineFile), c.bytes) << "reading never writes";
    EXPECT_EQ(test::readBytes(windowsFile), c.bytes) << "reading never writes";
}

// The names are built from the index ("case0", "case1", ...) because gtest accepts only letters,
// digits and underscores in parameter names, and the case names hold spaces.
INSTANTIATE_TEST_SUITE_P(Corpus, ProfileDiff, testing::ValuesIn(kCorpus),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// What one program writes, the other reads: the same writes made by the engine
// and by the Windows functions, then every file read by both.
struct WriteCase {
    const char* name;
    // nullopt leaves both files absent, so the first write has to create them.
    std::optional<std::string> before;
    // Applied in order, to both files alike.
    std::vector<std::array<std::string, 3>> writes; // section, key, value
    std::vector<Query> queries;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

const WriteCase kWrites[] = {
    {"new file",
     std::nullopt,
     {{"ZOLT", "Ano", "2024"}, {"COFIG", "CAMEXE", "C:\\Tavrosel\\ZOLT_8\\"}, {"ZOLT", "Tipo", ""}},
     {{"ZOLT", "Ano"}, {"COFIG", "CAMEXE"}, {"ZOLT", "Tipo"}, {"zolt", "ANO"}}},
    {"replace and append in an odd file",
     "; cabeçalho\r\n[ZOLT]\r\n  Ano = 2020 \r\n\r\n[zolt]\r\nAno=1999\r\n[Outra]\r\nX=1",
     {{"ZOLT", "Ano", "2024"}, {"ZOLT", "Novo", "sim"}, {"Outra", "Y", "2"}, {"Nova", "Z", "3"}},
     {{"ZOLT", "Ano"}, {"ZOLT", "Novo"}, {"Outra", "X"}, {"Outra", "Y"}, {"Nova", "Z"}}},
    {"Windows-1252 and characters it lacks",
     "[ZOLT]\r\nK=x\r\n",
     {{"ZOLT", "K", "São José €"}, {"ZOLT", "L", "日本"}},
     {{"ZOLT", "K"}, {"ZOLT", "L"}}},
    {"UTF-16 file keeps its encoding",
     "\xFF\xFE[\0Z\0]\0\r\0\n\0K\0=\0x\0\r\0\n\0"s,
     {{"Z", "K", "ação 日本"}, {"Z", "L", "€"}},
     {{"Z", "K"}, {"Z", "L"}}},
    {"bare key line filled in, the stored value left as it is",
     "[S]\r\nSemIgual\r\nK = v \r\n[T]\r\nSemIgual\r\n",
     {{"S", "SemIgual", "1"}, {"S", "K", "v"}, {"T", "K", "2"}},
     {{"S", "SemIgual"}, {"S", "K"}, {"T", "SemIgual"}, {"T", "K"}}},
    {"odd names that read back",
     "[S]\r\nA=1\r\n[T]\r\nB=2\r\n",
     {{"S", "", "sem nome"},
      {"S", "k;1", "v1"},
      {"S", "#k", "v2"},
      {"S", "[k", "v3"},
      {"S", "k]", "v4]"},
      {"a]b[c", "k", "v5"},
      {";S", "k", "v6"},
      {"", "k", "v7"}},
     {{"S", ""},
      {"S", "k;1"},
      {"S", "#k"},
      {"S", "[k"},
      {"S", "k]"},
      {"a]b[c", "k"},
      {";S", "k"},
      {"", "k"},
      {"T", "B"}}},
    {"quotes and blanks written as given",
     "[S]\r\n",
     {{"S", "A", "\"x\""}, {"S", "B", "  y  "}, {"S", "C", "a;b"}},
     {{"S", "A"}, {"S", "B"}, {"S", "C"}}},
};

// Runs the test below once per entry of kWrites.
class ProfileWriteDiff : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteDiff, EachReadsWhatTheOtherWrote) {
    const WriteCase& c = GetParam();
    test::TempDir dir;
    const std::string byEngine = dir.file("engine.ini"), byWindows = dir.file("windows.ini");
    if (c.before) {
        test::writeBytes(byEngine, *c.before);
        test::writeBytes(byWindows, *c.before);
    }
    // Not const: this same object writes, and then serves as the reference reader.
    IniFile engine(byEngine);
    // Each write goes to both files in the same order; ASSERT stops the case at the first write
    // that the Windows functions report as failed.
    for (const auto& [section, key, value] : c.writes) {
        engine.writeString(section, key, value);
        ASSERT_TRUE(winprofile::writeString(byWindows, section, key, value));
    }
    // Opened only after all the writes, on the file the Windows functions wrote.
    const IniFile engineOnWindowsFile(byWindows);
    for (const Query& q : c.queries) {
        SCOPED_TRACE("[" + q.section + "] " + q.key);
        // The engine's read of its own file is the reference: the three checks below compare the
        // other three combinations of reader and file with it, so all four must agree.
        const std::string e = engine.readString(q.section, q.key, q.def);
        EXPECT_EQ(winprofile::readString(byEngine, q.section, q.key, q.def), e)
            << "the Windows functions read what the engine wrote";
        EXPECT_EQ(engineOnWindowsFile.readString(q.section, q.key, q.def), e)
            << "the engine reads what the Windows functions wrote";
        // The Windows functions reading their own file must match as well, so a value that neither
        // side stores as given is still caught.
        EXPECT_EQ(winprofile::readString(byWindows, q.section, q.key, q.def), e);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, ProfileWriteDiff, testing::ValuesIn(kWrites),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The keys the engine refuses to write are those that it could not read back
// from what the Windows functions write for them. Where the Windows functions
// read such a key back themselves, the case says so: a difference kept on
// purpose, since the file is shared with the engine's readers.
TEST(ProfileRefusedKeys, OnlyWhatTheEngineCouldNotReadBack) {
    // windowsReadsBack says whether the Windows functions, reading their own file, find the value
    // again after writing it.
    const struct {
        std::string key, value;
        bool windowsReadsBack;
        const char* why;
    } cases[] = {
        {";k1", "v", true,
         "Wine reads a line starting with \";\" as a key; for the engine it is a comment"},
        {"a=b", "v", false, "the key name ends at the first \"=\""},
        {"[k", "v]", false, "the line \"[k=v]\" is a section header"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key \"" + c.key + "\": " + c.why);
        // A fresh folder per key, so no key's file reaches the next case.
        test::TempDir dir;
        const std::string before = "[S]\r\nA=1\r\n";
        const std::string byEngine = dir.file("engine.ini"), byWindows = dir.file("windows.ini");
        test::writeBytes(byEngine, before);
        test::writeBytes(byWindows, before);
        IniFile engine(byEngine);
        // Refused before anything is written: the check below requires the file to be
        // byte-identical afterwards.
        EXPECT_THROW(engine.writeString("S", c.key, c.value), EArgumentException);
        EXPECT_EQ(test::readBytes(byEngine), before);

        // The Windows functions accept the same key; the checks below show what that write leaves
        // behind.
        ASSERT_TRUE(winprofile::writeString(byWindows, "S", c.key, c.value));
        // A new IniFile is used here, so it reads the file as the Windows write left it.
        EXPECT_EQ(IniFile(byWindows).readString("S", c.key, "<default>"), "<default>")
            << "the engine cannot read back what the Windows functions wrote";
        // The expected value is the written value or "<default>", as the case's windowsReadsBack
        // says.
        EXPECT_EQ(winprofile::readString(byWindows, "S", c.key, "<default>"),
                  c.windowsReadsBack ? c.value : "<default>");
        // The key that was there before must still read back for the engine, so the foreign line
        // has left the rest of the section intact.
        EXPECT_EQ(IniFile(byWindows).readString("S", "A", ""), "1");
    }
}

} // namespace
