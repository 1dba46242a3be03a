/*
 * Tests path codes. readPathParameters reads the [ZOLT] keys of a settings file into
 * PathParameters. resolveSystemPath turns a code, made of letters and an optional year offset,
 * into a path plus the folder it says to make. getCaminhoSistema chains both on the program
 * folder's effective settings file and creates that folder on disk. Parameterized tables cover
 * server mode (Servidor set) and local mode (Servidor empty). Other tests cover year-parsing
 * errors and the disk effects: which codes make folders, the error when one cannot be made, and
 * rereading the file on every call.
 */
#include "envguard.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/pathcodes.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <map>

using namespace vordex;

namespace {

using Settings = std::map<std::string, std::string>; // [ZOLT] keys written to the file

// The worked example: a Windows server, shares on F:.
const Settings kWindows = {{"Servidor", "localhost/3050"},
                           {"SO_Servidor", "WINDOWS"},
                           {"Caminho_Base_Dados", "C:\\Tavrosel\\ZOLT_8\\"},
                           {"Diretorio_Servidor", "F:\\Tavrosel\\ZOLT_8\\"},
                           {"Ano", "2024"},
                           {"ServidorFOTOS", "fotos/3051"},
                           {"Caminho_Base_Fotos", "D:\\FOTOS\\"},
                           {"Diretorio_Servidor_TABDEF", "  "}};

// Takes s by value and overwrites or adds each changed key, so shared tables like kWindows are
// never modified.
Settings with(Settings s, const Settings& changes) {
    for (const auto& [k, v] : changes)
        s[k] = v;
    return s;
}

// One code with its expected path and the expected folderMade; folder stays "" for codes that make
// nothing.
struct Row {
    std::string code;
    std::string path;
    std::string folder = {}; // the folder made to exist ("" none)
};

// A named group of rows sharing one settings file and one local separator.
struct Table {
    const char* what;
    Settings settings;
    char localSep;
    std::vector<Row> rows;
};

// Lets gtest print a failing parameter by its description instead of its raw bytes.
void PrintTo(const Table& t, std::ostream* os) {
    *os << t.what;
}

// Settings are written to a real file and read back as getCaminhoSistema reads them.
PathParameters read(const Settings& s, char localSep) {
    // Writes through IniFile as "ZOLT.INI" and reads back as "zolt.ini", so the read must find the
    // file regardless of case. localSeparator is set afterwards so results do not depend on the
    // host.
    test::TempDir dir;
    IniFile ini(dir.file("ZOLT.INI"));
    for (const auto& [k, v] : s)
        ini.writeString("ZOLT", k, v);
    PathParameters p = readPathParameters(dir.file("zolt.ini"));
    p.localSeparator = localSep;
    return p;
}

// Each Table instance runs ResolveAsTheTableSays once.
class PathCodes : public testing::TestWithParam<Table> {};

// Both the path and folderMade are compared; a code that makes no folder must report "".
TEST_P(PathCodes, ResolveAsTheTableSays) {
    const auto& t = GetParam();
    const PathParameters p = read(t.settings, t.localSep);
    for (const auto& r : t.rows) {
        const SystemPath got = resolveSystemPath(p, r.code);
        EXPECT_EQ(got.path, r.path) << t.what << ", code " << r.code;
        EXPECT_EQ(got.folderMade, r.folder) << t.what << ", code " << r.code << " (folder)";
    }
}

// Shared prefixes: B is server plus ":" plus the data path, D the share, C the data path alone,
// each followed by "ARQ" before the year.
const std::string B = "localhost/3050:C:\\Tavrosel\\ZOLT_8\\ARQ";
const std::string D = "F:\\Tavrosel\\ZOLT_8\\ARQ";
const std::string C = "C:\\Tavrosel\\ZOLT_8\\ARQ";
const std::string TABDEF_LOCAL = "C:\\Tavrosel\\ZOLT_8\\TABDEF\\";

// Server mode. Ano 2024 gives "2024"; A subtracts (default 1, "ba3" gives 2021), P and S add
// ("BP2" gives 2026, "BP-1" gives 2023). A count before A works too: B2A to B5A give 2022 to 2019,
// B6A gives "", and trailing letters after "B3A" are ignored. BK codes use the local data path, D
// codes the share, and codes with a third entry make a folder, sometimes on the share while
// returning a local path (BKAB, TPB). A blank TABDEF share falls back to the product folder, whose
// name is normalized to upper case. Unknown and empty codes give "".
INSTANTIATE_TEST_SUITE_P(
    Server, PathCodes,
    testing::Values(
        Table{"worked example",
              kWindows,
              '\\',
              {
                  {"B", B + "2024\\"},
                  {"b", B + "2024\\"},
                  {"BA", B + "2023\\"},
                  {"ba3", B + "2021\\"},
                  {"BP", B + "2025\\"},
                  {"BP2", B + "2026\\"},
                  {"BP-1", B + "2023\\"},
                  {"BS", B + "2025\\"},
                  {"BS2", B + "2026\\"},
                  {"B2A", B + "2022\\"},
                  {"B3A", B + "2021\\"},
                  {"B3AX", B + "2021\\"},
                  {"B4A", B + "2020\\"},
                  {"B5A", B + "2019\\"},
                  {"B6A", ""},
                  {"D", D + "2024\\"},
                  {"DA", D + "2023\\"},
                  {"DA2", D + "2022\\"},
                  {"DS", D + "2025\\"},
                  {"DS3", D + "2027\\"},
                  {"DF", "F:\\Tavrosel\\ZOLT_8\\FOTOS\\"},
                  {"BF", "fotos/3051:D:\\FOTOS\\FOTOS\\ZOLTFOTOS.FDB"},
                  {"TD", "F:\\Tavrosel\\ZOLT_8\\TABDEF\\", "F:\\Tavrosel\\ZOLT_8\\TABDEF\\"},
                  {"TB", "localhost/3050:C:\\Tavrosel\\ZOLT_8\\TABDEF\\"},
                  {"BK", C + "2024\\"},
                  {"bk", C + "2024\\"},
                  {"BKF", "D:\\FOTOS\\FOTOS\\ZOLTFOTOS.FDB"},
                  {"BKA", C + "2023\\"},
                  {"BKT", C + "2024\\TEMP\\"},
                  {"BKAD", D + "2024\\BCK\\", D + "2024\\BCK\\"},
                  {"BKAB", C + "2024\\BCK\\", D + "2024\\BCK\\"},
                  {"AP", "F:\\Tavrosel\\ZOLT_8\\"},
                  {"TPD", D + "2024\\TEMP\\", D + "2024\\TEMP\\"},
                  {"TPB", C + "2024\\TEMP\\", D + "2024\\TEMP\\"},
                  {"DE", D + "2024\\EXPORTA\\", D + "2024\\EXPORTA\\"},
                  {"DI", D + "2024\\IMPORTA\\", D + "2024\\IMPORTA\\"},
                  {"RTM", "F:\\Tavrosel\\ZOLT_8\\RTM\\", "F:\\Tavrosel\\ZOLT_8\\RTM\\"},
                  {"EXE", "F:\\Tavrosel\\ZOLT_8\\"},
                  {"XYZ", ""},
                  {"", ""},
              }},
        Table{"LINUX server, POSIX shares",
              {{"Servidor", "srv"},
               {"SO_Servidor", "LINUX"},
               {"Caminho_Base_Dados", "/home/samba/Tavrosel/ZOLT_8/"},
               {"Diretorio_Servidor", "/mnt/zolt/Tavrosel/ZOLT_8/"},
               {"Caminho_Base_Dados_TABDEF", "/srv/tab"},
               {"Caminho_Base_Fotos", "/srv/fotos/"},
               {"Ano", "2024"}},
              '/',
              {
                  {"B", "srv:/home/samba/Tavrosel/ZOLT_8/ARQ2024/"},
                  {"BK", "/home/samba/Tavrosel/ZOLT_8/ARQ2024/"},
                  {"BKT", "/home/samba/Tavrosel/ZOLT_8/ARQ2024/TEMP/"},
                  {"BKF", "/srv/fotos/FOTOS/ZOLTFOTOS.FDB"},
                  {"TB", "srv:/srv/tab/TABDEF/"},
                  {"D", "/mnt/zolt/Tavrosel/ZOLT_8/ARQ2024/"},
                  {"BKAB", "/home/samba/Tavrosel/ZOLT_8/ARQ2024/BCK/",
                   "/mnt/zolt/Tavrosel/ZOLT_8/ARQ2024/BCK/"},
                  {"EXE", "/mnt/zolt/Tavrosel/ZOLT_8/"},
              }},
        Table{"LINUX server, Windows shares: server parts joined with LS",
              {{"Servidor", "srv"},
               {"SO_Servidor", "LINUX"},
               {"Caminho_Base_Dados", "/home/samba/Tavrosel/ZOLT_8/"},
               {"Diretorio_Servidor", "Z:\\Tavrosel\\ZOLT_8\\"},
               {"Ano", "2024"}},
              '\\',
              {
                  {"TPB", "/home/samba/Tavrosel/ZOLT_8/ARQ2024\\TEMP\\",
                   "Z:\\Tavrosel\\ZOLT_8\\ARQ2024\\TEMP\\"},
                  {"TB", "srv:/home/samba/Tavrosel/ZOLT_8/TABDEF/"},
              }},
        Table{"SO_Servidor other than exactly LINUX is Windows",
              with(kWindows, {{"SO_Servidor", "linux"}}),
              '\\',
              {{"B", B + "2024\\"}}},
        Table{"own TABDEF settings",
              with(kWindows, {{"ServidorTABDEF", "tab/3052"},
                              {"Caminho_Base_Dados_TABDEF", "E:\\TAB\\"},
                              {"Diretorio_Servidor_TABDEF", "G:\\Tab\\zolt_8\\x\\"}}),
              '\\',
              {
                  {"TB", "tab/3052:E:\\TAB\\TABDEF\\"},
                  {"TD", "G:\\Tab\\ZOLT_8\\TABDEF\\", "G:\\Tab\\ZOLT_8\\TABDEF\\"},
                  {"EXE", "F:\\Tavrosel\\ZOLT_8\\"},
              }},
        Table{"data path below the product folder",
              with(kWindows, {{"Caminho_Base_Dados", "C:\\Tavrosel\\ZOLT_8\\2024\\"},
                              {"Diretorio_Servidor", "F:\\Tavrosel\\zolt_8\\2024\\"}}),
              '\\',
              {
                  {"TB", "localhost/3050:C:\\Tavrosel\\ZOLT_8\\TABDEF\\"},
                  {"EXE", "F:\\Tavrosel\\ZOLT_8\\"},
                  {"TD", "F:\\Tavrosel\\ZOLT_8\\TABDEF\\", "F:\\Tavrosel\\ZOLT_8\\TABDEF\\"},
              }},
        Table{"paths without the product folder are copied whole",
              with(kWindows, {{"Diretorio_Servidor", "F:\\Dados"}, {"Caminho_Base_Dados", ""}}),
              '\\',
              {
                  {"EXE", "F:\\Dados\\"},
                  {"TD", "F:\\Dados\\TABDEF\\", "F:\\Dados\\TABDEF\\"},
                  {"TB", "localhost/3050:\\TABDEF\\"},
              }},
        Table{"photos database given as a file",
              with(kWindows, {{"Caminho_Base_Fotos", "D:\\FOTOS\\FOTOS.fdb "},
                              {"Diretorio_Servidor_FOTOS", "H:\\F\\"}}),
              '\\',
              {
                  {"BF", "fotos/3051:D:\\FOTOS\\FOTOS.fdb"},
                  {"BKF", "D:\\FOTOS\\FOTOS.fdb"},
                  {"DF", "H:\\F\\FOTOS\\"},
              }},
        Table{"a folder named .fdb is no file",
              with(kWindows, {{"Caminho_Base_Fotos", "D:\\x.FDB\\"}}),
              '\\',
              {{"BKF", "D:\\x.FDB\\FOTOS\\ZOLTFOTOS.FDB"}}},
        Table{"year as text accepts anything",
              with(kWindows, {{"Ano", ""}}),
              '\\',
              {
                  {"D", D + "\\"},
                  {"B", B + "\\"},
                  {"BK", C + "\\"},
                  {"BKT", C + "\\TEMP\\"},
                  {"TPD", D + "\\TEMP\\", D + "\\TEMP\\"},
              }},
        Table{"missing keys give empty parts",
              {{"Servidor", "s"}},
              '\\',
              {{"B", "s:ARQ\\"},
               {"D", "ARQ\\"},
               {"TB", "s:\\TABDEF\\"},
               {"BF", ":FOTOS\\ZOLTFOTOS.FDB"}}}),
    [](const auto& info) { return "table" + std::to_string(info.index); });

// Local mode: with Servidor empty, B, D and BK codes all resolve to the data path, and BKAB, TPB
// and friends make the folder they return. Codes outside the local set, including the photo,
// future-year and unknown codes, fall to TABDEF under the product folder and make nothing. On a
// LINUX server, "/" is used regardless of localSep, and EXE and TD write the product folder part
// in upper case.
INSTANTIATE_TEST_SUITE_P(
    Local, PathCodes,
    testing::Values(
        Table{"Windows server",
              with(kWindows, {{"Servidor", ""}}),
              '\\',
              {
                  {"B", C + "2024\\"},
                  {"D", C + "2024\\"},
                  {"bk", C + "2024\\"},
                  {"BA", C + "2023\\"},
                  {"DA", C + "2023\\"},
                  {"BA2", C + "2022\\"},
                  {"DA3", C + "2021\\"},
                  {"B2A", C + "2022\\"},
                  {"B3A", C + "2021\\"},
                  {"B4AZ", C + "2020\\"},
                  {"AP", "C:\\Tavrosel\\ZOLT_8\\"},
                  {"BKAD", C + "2024\\BCK\\", C + "2024\\BCK\\"},
                  {"BKAB", C + "2024\\BCK\\", C + "2024\\BCK\\"},
                  {"TPB", C + "2024\\TEMP\\", C + "2024\\TEMP\\"},
                  {"TPD", C + "2024\\TEMP\\", C + "2024\\TEMP\\"},
                  {"DE", C + "2024\\EXPORTA\\", C + "2024\\EXPORTA\\"},
                  {"DI", C + "2024\\IMPORTA\\", C + "2024\\IMPORTA\\"},
                  {"RTM", "C:\\Tavrosel\\ZOLT_8\\RTM\\", "C:\\Tavrosel\\ZOLT_8\\RTM\\"},
                  {"EXE", "C:\\Tavrosel\\ZOLT_8\\"},
                  {"DF", TABDEF_LOCAL},
                  {"BF", TABDEF_LOCAL},
                  {"DS", TABDEF_LOCAL},
                  {"BP", TABDEF_LOCAL},
                  {"BS", TABDEF_LOCAL},
                  {"B5A", TABDEF_LOCAL},
                  {"TD", TABDEF_LOCAL},
                  {"TB", TABDEF_LOCAL},
                  {"BKF", TABDEF_LOCAL},
                  {"BKA", TABDEF_LOCAL},
                  {"BKT", TABDEF_LOCAL},
                  {"XYZ", TABDEF_LOCAL},
              }},
        Table{
            "LINUX server",
            {{"SO_Servidor", "LINUX"},
             {"Caminho_Base_Dados", "/srv/Tavrosel/zolt_8/"},
             {"Ano", "2024"}},
            '\\',
            {
                {"B", "/srv/Tavrosel/zolt_8/ARQ2024/"},
                {"RTM", "/srv/Tavrosel/zolt_8/RTM/", "/srv/Tavrosel/zolt_8/RTM/"},
                {"TPD", "/srv/Tavrosel/zolt_8/ARQ2024/TEMP/", "/srv/Tavrosel/zolt_8/ARQ2024/TEMP/"},
                {"EXE", "/srv/Tavrosel/ZOLT_8/"},
                {"TD", "/srv/Tavrosel/ZOLT_8/TABDEF/"},
            }},
        Table{"no year: the codes that compute none still resolve",
              {{"Caminho_Base_Dados", "C:\\Z\\"}},
              '\\',
              {{"BP", "C:\\Z\\TABDEF\\"}, {"BKA", "C:\\Z\\TABDEF\\"}, {"B", "C:\\Z\\ARQ\\"}}}),
    [](const auto& info) { return "table" + std::to_string(info.index); });

// Codes that compute a year need Ano to parse as an integer. The offset after the letters must
// also parse, so trailing text, a fraction, a blank or a lone sign throw EConvertError, as does a
// value too large for an integer.
TEST(PathCodesYear, NotANumberIsAConversionError) {
    struct Case {
        std::string year, code;
        bool local;
    };
    const Case cases[] = {
        {"", "BA", false},      {"", "BKA", false},           {"", "B2A", false},
        {"", "DS", false},      {"20x4", "BP", false},        {"20 24", "BA", false},
        {"", "BA", true},       {"abc", "DA", true},          {"", "B3A", true},
        {"2024", "BAX", false}, {"2024", "DS1.5", false},     {"2024", "BA ", false},
        {"2024", "DA-", true},  {"99999999999", "BA", false},
    };
    for (const auto& c : cases) {
        // An empty Servidor runs the same case in local mode.
        Settings s = with(kWindows, {{"Ano", c.year}});
        if (c.local)
            s["Servidor"] = "";
        const PathParameters p = read(s, '\\');
        EXPECT_THROW(resolveSystemPath(p, c.code), EConvertError)
            << "Ano '" << c.year << "' code " << c.code;
    }
    try {
        // The message quotes the raw Ano text.
        resolveSystemPath(read(with(kWindows, {{"Ano", "20x4"}}), '\\'), "BA");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'20x4' is not a valid integer value");
    }
    // Leading blanks and a sign are numbers.
    EXPECT_EQ(resolveSystemPath(read(with(kWindows, {{"Ano", "+2024"}}), '\\'), "BA").path,
              B + "2023\\");
    // An explicit sign on the offset is accepted: "BA+2" subtracts 2, giving 2022.
    EXPECT_EQ(resolveSystemPath(read(with(kWindows, {{"Ano", "2024"}}), '\\'), "BA+2").path,
              B + "2022\\");
}

// getCaminhoSistema end to end: the effective settings file of a program folder,
// folders made on a real temporary folder.
class PathCodesOnDisk : public testing::Test {
protected:
    // APPDATA and the program folder both point into tmp_, so getCaminhoSistema reads only this
    // test's settings file.
    void SetUp() override {
        env_.set("APPDATA", tmp_.file("appdata"));
        platform::setProgramDirOverride(tmp_.file("prog"));
        ASSERT_TRUE(platform::forceDirs(tmp_.file("prog")));
    }
    // Written as "Zolt.ini" while later reads and writes use "ZOLT.INI", so lookup without regard
    // to case is exercised end to end.
    void settings(const Settings& s) {
        IniFile ini(tmp_.file("prog/Zolt.ini"));
        for (const auto& [k, v] : s)
            ini.writeString("ZOLT", k, v);
    }
    test::TempDir tmp_;
    test::EnvGuard env_;
};

// Folders of this computer end with the local separator (a backslash on Windows).
std::string local(std::string path) {
    // Parts added to a share path use the host separator, so expected suffixes are written with
    // "/" and converted; for example "TABDEF/" becomes "TABDEF\" on Windows.
    for (char& c : path)
        if (c == '/')
            c = platform::pathSeparator();
    return path;
}

TEST_F(PathCodesOnDisk, FoldersAreMadeToExist) {
    const std::string share = tmp_.file("share/Tavrosel/ZOLT_8/");
    settings({{"Servidor", "localhost/3050"},
              {"Caminho_Base_Dados", "C:\\Tavrosel\\ZOLT_8\\"},
              {"Diretorio_Servidor", share},
              {"Ano", "2024"}});
    // BK returns the local data path unchanged and makes nothing, since that path belongs to the
    // server.
    EXPECT_EQ(getCaminhoSistema("BK"), "C:\\Tavrosel\\ZOLT_8\\ARQ2024\\");
    EXPECT_EQ(getCaminhoSistema("D"), share + local("ARQ2024/"));
    EXPECT_FALSE(platform::dirExists(share + local("ARQ2024/"))) << "D makes no folder";

    // A lower-case code works and makes the TABDEF folder; asking again when it already exists is
    // not an error.
    EXPECT_EQ(getCaminhoSistema("td"), share + local("TABDEF/"));
    EXPECT_TRUE(platform::dirExists(share + local("TABDEF/")));
    EXPECT_EQ(getCaminhoSistema("TD"), share + local("TABDEF/")) << "an existing folder is fine";

    // BKAB returns the local path but makes the BCK folder on the share.
    EXPECT_EQ(getCaminhoSistema("BKAB"), "C:\\Tavrosel\\ZOLT_8\\ARQ2024" + local("/BCK/"));
    EXPECT_TRUE(platform::dirExists(share + local("ARQ2024/BCK/")));
    EXPECT_EQ(getCaminhoSistema("TPD"), share + local("ARQ2024/TEMP/"));
    EXPECT_TRUE(platform::dirExists(share + local("ARQ2024/TEMP/")));
    EXPECT_EQ(getCaminhoSistema("RTM"), share + local("RTM/"));
    EXPECT_TRUE(platform::dirExists(share + local("RTM/")));

    // Read afresh at every call.
    IniFile(tmp_.file("prog/ZOLT.INI")).writeString("ZOLT", "Ano", "2025");
    // The year was changed in the file between calls, so the new value 2025 shows the file is
    // reread rather than cached.
    EXPECT_EQ(getCaminhoSistema("DE"), share + local("ARQ2025/EXPORTA/"));
    EXPECT_TRUE(platform::dirExists(share + local("ARQ2025/EXPORTA/")));
}

// In local mode the data path itself receives the folders; XYZ falls to TABDEF, which is returned
// but not made.
TEST_F(PathCodesOnDisk, LocalModeMakesFoldersFromTheDataPath) {
    // A server path of the LINUX server: "/" throughout.
    const std::string base = tmp_.path() + "base/ZOLT_8/";
    settings({{"SO_Servidor", "LINUX"}, {"Caminho_Base_Dados", base}, {"Ano", "2024"}});
    EXPECT_EQ(getCaminhoSistema("BKAD"), base + "ARQ2024/BCK/");
    EXPECT_TRUE(platform::dirExists(base + "ARQ2024/BCK/"));
    EXPECT_EQ(getCaminhoSistema("XYZ"), base + "TABDEF/");
    EXPECT_FALSE(platform::dirExists(base + "TABDEF/"));
}

// A share below a plain file cannot be made, and TD throws EInOutError with the Portuguese message
// followed by the full folder path.
TEST_F(PathCodesOnDisk, FolderThatCannotBeMadeIsAnError) {
    test::writeBytes(tmp_.file("plainfile"), "x");
    const std::string share = tmp_.file("plainfile/x/");
    settings({{"Servidor", "s"}, {"Diretorio_Servidor", share}, {"Ano", "2024"}});
    try {
        getCaminhoSistema("TD");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Não é possível criar o diretório: " + share + local("TABDEF/"));
    }
    // The failure is confined to folder-making codes: D, which makes nothing, still returns its
    // path.
    EXPECT_EQ(getCaminhoSistema("D"), share + local("ARQ2024/"))
        << "codes that make no folder still work";
}

// A non-numeric Ano fails only for codes that compute a year; B pastes the text as given, giving
// "ARQx".
TEST_F(PathCodesOnDisk, YearErrorComesThrough) {
    settings({{"Servidor", "s"}, {"Ano", "x"}});
    EXPECT_THROW(getCaminhoSistema("BA"), EConvertError);
    EXPECT_EQ(getCaminhoSistema("B"), "s:ARQx\\");
}

} // namespace
