/*
 * Tests how the settings folder is chosen. getPastaIni returns the program folder unless the
 * installation file turns terminal services on. In that case it returns a per-user folder under
 * APPDATA and copies the settings file there if no copy of any spelling exists. perUserFolder
 * builds that folder from APPDATA and the last parts of the program folder, and adds the city part
 * when asked. The fixture isolates every test: a TempDir for folders, an EnvGuard for variables, a
 * program-folder override, and a counter of exception-hook installs. The remaining tests cover the
 * executable name, environment lookup and toolConfig.
 */
#include "envguard.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "settings/location.h"
#include "settings/toolconfig.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vordex;

namespace {

// Keys written into the installation file; the second is the switch that adds the city folder to
// the per-user path.
const char* const kTs = "TERMINAL_SERVICES";
const char* const kCity = "TERMINAL_SERVICES_INSTALL_TAVROSEL_CIDADE_ZOLT_EXES";

// A program folder <tmp>/<programSub>, an APPDATA folder <tmp>/appdata, and a
// clean environment (no maker domain, no USERDOMAIN).
class Location : public testing::Test {
protected:
    // APPDATA is set and created before the program folder is chosen, so every test starts with an
    // empty per-user root it can list.
    void SetUp() override {
        env_.set("APPDATA", appData());
        // Cleared so the POSIX fall-backs never mask the APPDATA value under test.
        env_.set("XDG_CONFIG_HOME", std::nullopt);
        env_.set("USERDOMAIN", std::nullopt);
        env_.set("VORDEX_MAKER_DOMAIN", std::nullopt);
        ASSERT_TRUE(platform::forceDirs(appData()));
        useProgramDir("Tavrosel/ZOLT_8/");
        // Each install of the hook by getPastaIni bumps hookCalls_, so tests can count installs.
        setAtivaAppExceptionHook([this] { ++hookCalls_; });
    }
    // Removes the hook so the lambda, which captures this, is not called after the fixture is
    // gone.
    void TearDown() override { setAtivaAppExceptionHook(nullptr); }

    std::string appData() const { return tmp_.file("appdata"); }
    // sub should end with a separator: tests append file names straight onto program_.
    void useProgramDir(const std::string& sub, const std::string& exe = "vordex") {
        program_ = tmp_.file(sub);
        ASSERT_TRUE(platform::forceDirs(program_));
        platform::setProgramDirOverride(program_, exe);
    }
    // Writes a CRLF INI with both switches and a year; an empty city leaves that switch blank.
    void installation(const std::string& ts, const std::string& city = "") {
        test::writeBytes(program_ + "ZOLT.INI", "[ZOLT]\r\n" + std::string(kTs) + "=" + ts +
                                                    "\r\n" + kCity + "=" + city +
                                                    "\r\nAno=2024\r\n");
    }

    // Files here are removed with the fixture.
    test::TempDir tmp_;
    // Restores every variable changed through it when the fixture ends.
    test::EnvGuard env_;
    std::string program_;
    int hookCalls_ = 0;
};

// With the switch "N" the program folder is the answer and APPDATA stays empty, yet the hook is
// still installed once.
TEST_F(Location, TerminalServicesOffUsesTheProgramFolder) {
    installation("N");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_);
    EXPECT_TRUE(platform::listDir(appData()).empty()) << "no per-user folder is made";
    EXPECT_EQ(hookCalls_, 1);
}

// A missing installation file is read as switch off, and the lookup does not create it.
TEST_F(Location, NoInstallationFileMeansTerminalServicesOff) {
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_);
    EXPECT_FALSE(platform::fileExists(program_ + "ZOLT.INI")) << "reading creates nothing";
}

// " S " counts as on after trimming; the per-user folder is APPDATA plus the last two parts of the
// program folder.
TEST_F(Location, TerminalServicesOnCopiesToThePerUserFolderOnce) {
    installation(" S ", "N");
    const std::string expected = tmp_.file("appdata/Tavrosel/ZOLT_8/");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), expected);
    EXPECT_EQ(test::readBytes(expected + "ZOLT.INI"), test::readBytes(program_ + "ZOLT.INI"));

    // An existing copy is used unchanged, never overwritten.
    test::writeBytes(expected + "ZOLT.INI", "[ZOLT]\r\nAno=1999\r\n");
    // Changes the program-folder copy after the per-user copy exists, to show the later call
    // neither re-copies nor merges.
    IniFile(program_ + "ZOLT.INI").writeString("ZOLT", "Ano", "2030");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), expected);
    EXPECT_EQ(test::readBytes(expected + "ZOLT.INI"), "[ZOLT]\r\nAno=1999\r\n");
}

// With the city switch on, the third part from the end joins the path and its space becomes "_":
// "SAO JOSE" gives "SAO_JOSE".
TEST_F(Location, CityFolderComesFromTheProgramFolder) {
    useProgramDir("Tavrosel/SAO JOSE/ZOLT_8/");
    installation("S", "S");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), tmp_.file("appdata/Tavrosel/SAO_JOSE/ZOLT_8/"));
    EXPECT_TRUE(platform::fileExists(tmp_.file("appdata/Tavrosel/SAO_JOSE/ZOLT_8/ZOLT.INI")));
}

// With terminal services off the city switch has no effect: the program folder is returned.
TEST_F(Location, CitySwitchIsReadOnlyWithTerminalServicesOn) {
    useProgramDir("Tavrosel/SAO JOSE/ZOLT_8/");
    installation("N", "S");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_);
}

// The city switch is "N", but USERDOMAIN " tavrosel " matches the maker domain after trimming and
// without regard to case, so the city folder is added anyway.
TEST_F(Location, MakerDomainAddsTheCityFolder) {
    useProgramDir("Tavrosel/CIDADE X/ZOLT_8/");
    installation("S", "N");
    env_.set("VORDEX_MAKER_DOMAIN", "Tavrosel");
    env_.set("USERDOMAIN", " tavrosel ");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), tmp_.file("appdata/Tavrosel/CIDADE_X/ZOLT_8/"));
}

// perUserFolder is called directly; a different domain, or an empty one with no maker domain set,
// leaves out the city part.
TEST_F(Location, OtherDomainOrNoConfiguredDomainAddsNothing) {
    useProgramDir("Tavrosel/CIDADE X/ZOLT_8/");
    env_.set("USERDOMAIN", "OTHER");
    env_.set("VORDEX_MAKER_DOMAIN", "TAVROSEL");
    EXPECT_EQ(perUserFolder(false), tmp_.file("appdata/Tavrosel/ZOLT_8/"));
    env_.set("USERDOMAIN", "");
    env_.set("VORDEX_MAKER_DOMAIN", std::nullopt);
    EXPECT_EQ(perUserFolder(false), tmp_.file("appdata/Tavrosel/ZOLT_8/"))
        << "an empty domain never equals an unset maker domain";
}

// Each row gives APPDATA, the program folder, the city flag and the expected folder. The added
// parts take APPDATA's separator style, and a blank APPDATA gives "".
TEST_F(Location, PerUserFolderTable) {
    struct Row {
        const char* appData;
        const char* programDir;
        bool city;
        const char* expected;
    };
#ifdef _WIN32
    // Program folders as Windows gives them: split at "\".
    const Row rows[] = {
        {"C:\\Users\\u\\AppData\\Roaming", "C:\\Tavrosel\\ZOLT_8\\", false,
         "C:\\Users\\u\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\"},
        {"C:\\Users\\u\\AppData\\Roaming", "D:\\Tavrosel\\SAO JOSE\\ZOLT_8\\", true,
         "C:\\Users\\u\\AppData\\Roaming\\Tavrosel\\SAO_JOSE\\ZOLT_8\\"},
        // "/" in APPDATA: the added parts are joined with "/".
        {"C:/Users/u/AppData/Roaming", "D:\\Tavrosel\\SAO JOSE\\ZOLT_8\\", true,
         "C:/Users/u/AppData/Roaming/Tavrosel/SAO_JOSE/ZOLT_8/"},
        {"\\\\srv\\perfis\\u", "\\\\srv\\zolt\\CIDADE X\\ZOLT_8\\", true,
         "\\\\srv\\perfis\\u\\Tavrosel\\CIDADE_X\\ZOLT_8\\"},
        // One level below a drive's root: the part third from the end is the
        // drive, which no folder name may hold (creating it fails).
        {"C:\\A", "C:\\ZOLT_8\\", true, "C:\\A\\Tavrosel\\C:\\ZOLT_8\\"},
        {"   ", "C:\\Tavrosel\\ZOLT_8\\", true, ""},
    };
#else
    // POSIX rows: the program folder splits at "/", surrounding blanks in a non-blank APPDATA are
    // kept, and an empty third-from-end part adds no folder.
    const Row rows[] = {
        {"/home/u/.config", "/opt/Tavrosel/ZOLT_8/", false, "/home/u/.config/Tavrosel/ZOLT_8/"},
        {"/home/u/.config", "/opt/Tavrosel/SAO JOSE/ZOLT_8/", true,
         "/home/u/.config/Tavrosel/SAO_JOSE/ZOLT_8/"},
        // Backslashes in APPDATA: the added parts are joined with "\".
        {"C:\\Users\\u\\AppData\\Roaming", "/opt/Tavrosel/SAO JOSE/ZOLT_8/", true,
         "C:\\Users\\u\\AppData\\Roaming\\Tavrosel\\SAO_JOSE\\ZOLT_8\\"},
        {"C:\\Users\\u\\AppData\\Roaming", "/opt/ZOLT_8/", false,
         "C:\\Users\\u\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\"},
        // One level below the root: the part third from the end is empty.
        {"/a", "/ZOLT_8/", true, "/a/Tavrosel/ZOLT_8/"},
        {"/a", "/x/ZOLT_8/", true, "/a/Tavrosel/x/ZOLT_8/"},
        {"  /a  ", "/opt/C/ZOLT_8/", false, "  /a  /Tavrosel/ZOLT_8/"},
        {"   ", "/opt/C/ZOLT_8/", true, ""},
    };
#endif
    // setProgramDirOverride is called without an exe here, since perUserFolder depends only on the
    // folder.
    for (const auto& r : rows) {
        env_.set("APPDATA", r.appData);
        platform::setProgramDirOverride(r.programDir);
        EXPECT_EQ(perUserFolder(r.city), r.expected) << r.appData << " " << r.programDir;
    }
}

// The lookup order is APPDATA, then XDG_CONFIG_HOME, then HOME plus "/.config"; an empty value
// counts as unset at each step.
TEST_F(Location, AppDataFallsBackToXdgThenHome) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows reads APPDATA alone; the fall-backs are those of POSIX systems";
#endif
    env_.set("APPDATA", std::nullopt);
    env_.set("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(perUserFolder(false), "/xdg/Tavrosel/ZOLT_8/");
    env_.set("APPDATA", "");
    EXPECT_EQ(perUserFolder(false), "/xdg/Tavrosel/ZOLT_8/") << "empty counts as unset";
    env_.set("XDG_CONFIG_HOME", std::nullopt);
    env_.set("HOME", "/home/someone");
    EXPECT_EQ(perUserFolder(false), "/home/someone/.config/Tavrosel/ZOLT_8/");
}

// A blank APPDATA with terminal services on throws EInOutError; rfind(..., 0) == 0 checks that the
// message starts with the text.
TEST_F(Location, BlankAppDataWithTerminalServicesIsAnError) {
    installation("S");
    env_.set("APPDATA", " \t ");
    try {
        getPastaIni("ZOLT.INI");
        FAIL() << "no exception";
    } catch (const EInOutError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Unable to create directory", 0), 0u) << e.what();
    }
    // A settings file in the working folder is no per-user copy: the empty
    // folder never becomes the answer.
    const std::string before = std::filesystem::current_path().string();
    // The working folder holds a ZOLT.INI, so a result of "" that resolves relative to it would
    // look valid; the call must still throw.
    std::filesystem::current_path(program_);
    EXPECT_THROW(getPastaIni("ZOLT.INI"), EInOutError);
    // EXPECT_THROW does not abort, so the working folder is restored even when the check fails.
    std::filesystem::current_path(before);
}

// APPDATA points below a plain file, so the folder cannot be made and getPastaIni returns the
// program folder instead of throwing.
TEST_F(Location, FolderThatCannotBeMadeFallsBackToTheProgramFolder) {
    installation("S");
    test::writeBytes(tmp_.file("plainfile"), "x");
    env_.set("APPDATA", tmp_.file("plainfile/sub"));
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_);
}

TEST_F(Location, CopyThatFailsFallsBackToTheProgramFolder) {
    installation("S");
    // A folder with the settings file's name blocks the copy.
    ASSERT_TRUE(platform::forceDirs(tmp_.file("appdata/Tavrosel/ZOLT_8/ZOLT.INI/")));
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_) << "a folder stands where the copy would go";
}

TEST_F(Location, FileNamesWithoutRegardToCase) {
    // Lower-case file name, section and key still turn terminal services on.
    test::writeBytes(program_ + "zolt.ini", "[zolt]\r\nterminal_services=S\r\n");
    const std::string userDir = tmp_.file("appdata/Tavrosel/ZOLT_8/");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), userDir);
    // The copy is written under the requested spelling "ZOLT.INI", not the source spelling.
    EXPECT_EQ(platform::listDir(userDir), std::vector<std::string>{"ZOLT.INI"});
    // An existing per-user copy of any spelling is used, not copied again.
    ASSERT_TRUE(platform::removeFile(userDir + "ZOLT.INI"));
    // A per-user copy named "Zolt.Ini" already counts as present.
    test::writeBytes(userDir + "Zolt.Ini", "mine");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), userDir);
    EXPECT_EQ(platform::listDir(userDir), std::vector<std::string>{"Zolt.Ini"});
}

// The executable name is lowered and loses ".EXE"; for this server tool getPastaIni skips the
// hook. Switching back to "vordex" shows that getPastaIni installs it while locateIniFolder never
// does.
TEST_F(Location, HookIsSkippedForTheMakersServerTool) {
    installation("N");
    useProgramDir("Tavrosel/ZOLT_8/", "Norvak_Servidor.EXE");
    EXPECT_EQ(getNomeExe(), "norvak_servidor");
    EXPECT_EQ(getPastaIni("ZOLT.INI"), program_);
    EXPECT_EQ(hookCalls_, 0);
    EXPECT_EQ(locateIniFolder("ZOLT.INI"), program_);
    useProgramDir("Tavrosel/ZOLT_8/", "vordex");
    getPastaIni("ZOLT.INI");
    EXPECT_EQ(hookCalls_, 1);
    locateIniFolder("ZOLT.INI");
    EXPECT_EQ(hookCalls_, 1) << "localizaPastaIni installs no handler";
}

// The rows pin lowercasing, trimming and extension removal, e.g. "my.exe.tool.exe" gives "my.tool"
// and "Tool.Bin" gives "tool".
TEST_F(Location, ExeName) {
    const std::pair<const char*, const char*> rows[] = {
        {"Vordex.EXE", "vordex"},
        {"vordex", "vordex"},
        {"my.exe.tool.exe", "my.tool"},
        {"Tool.Bin", "tool"},
        {" spaced name .exe", "spaced name"},
    };
    for (const auto& [exe, expected] : rows) {
        platform::setProgramDirOverride(program_, exe);
        EXPECT_EQ(getNomeExe(), expected) << exe;
    }
}

// Unset and empty both read as "", and a set value comes back untrimmed.
TEST_F(Location, EnvironmentVariable) {
    env_.set("VORDEX_TEST_VAR", std::nullopt);
    EXPECT_EQ(getVariavelAmbiente("VORDEX_TEST_VAR"), "");
    env_.set("VORDEX_TEST_VAR", "");
    EXPECT_EQ(getVariavelAmbiente("VORDEX_TEST_VAR"), "");
    env_.set("VORDEX_TEST_VAR", " x ");
    EXPECT_EQ(getVariavelAmbiente("VORDEX_TEST_VAR"), " x ");
}

// Values come from Vordex.conf in the program folder, section [vordex], trimmed and unquoted. A
// non-empty environment variable overrides a file value; an empty one does not.
TEST_F(Location, ToolConfigFromFileAndEnvironment) {
    const char* vars[] = {"VORDEX_APP_PASSWORD", "VORDEX_ADMIN_PASSWORD", "VORDEX_MAKER_DOMAIN",
                          "VORDEX_SUPPORT_NAME", "VORDEX_SUPPORT_EMAIL"};
    for (const char* v : vars)
        env_.set(v, std::nullopt);
    // No file and no variables give all five fields empty.
    ToolConfig none = toolConfig();
    EXPECT_EQ(none.appPassword + none.adminPassword + none.makerDomain + none.supportName +
                  none.supportEmail,
              "");

    test::writeBytes(program_ + "Vordex.conf", "[vordex]\nAppPassword=a1\nAdminPassword = b2 \n"
                                               "MakerDomain=dom\nSupportName=\"N S\"\n"
                                               "SupportEmail=s@e\n");
    ToolConfig c = toolConfig();
    EXPECT_EQ(c.appPassword, "a1");
    EXPECT_EQ(c.adminPassword, "b2");
    EXPECT_EQ(c.makerDomain, "dom");
    EXPECT_EQ(c.supportName, "N S");
    EXPECT_EQ(c.supportEmail, "s@e");

    env_.set("VORDEX_APP_PASSWORD", "env1");
    env_.set("VORDEX_ADMIN_PASSWORD", "");
    env_.set("VORDEX_SUPPORT_EMAIL", "x@y");
    c = toolConfig();
    EXPECT_EQ(c.appPassword, "env1");
    EXPECT_EQ(c.adminPassword, "b2") << "an empty variable overrides nothing";
    EXPECT_EQ(c.supportEmail, "x@y");
}

} // namespace
