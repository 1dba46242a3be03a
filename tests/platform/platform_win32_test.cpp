// The Win32 side of the platform layer, through the real system calls.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <filesystem>

using namespace vordex;

namespace {

std::string upper(std::string s) {
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The argument helper sits beside the test program.
std::string argEcho() {
    return platform::programDir() + "argecho_win32.exe";
}

} // namespace

TEST(PlatformWin32, PathsAreWindowsPaths) {
    EXPECT_EQ(platform::pathSeparator(), '\\');
    const std::string exe = platform::executablePath();
    ASSERT_GE(exe.size(), 3u);
    EXPECT_EQ(exe.substr(1, 2), ":\\") << exe;
    EXPECT_EQ(upper(exe.substr(exe.size() - 4)), ".EXE");
    EXPECT_EQ(platform::programDir(), exe.substr(0, exe.rfind('\\') + 1));
}

TEST(PlatformWin32, NamesOfTheComputerAndTheUser) {
    const std::string computer = platform::computerName();
    EXPECT_FALSE(computer.empty());
    EXPECT_LE(computer.size(), 15u);
    EXPECT_EQ(upper(computer), upper(platform::getEnv("COMPUTERNAME").value_or(computer)));
    const std::string user = platform::userName();
    EXPECT_FALSE(user.empty());
    EXPECT_LE(user.size(), 19u) << "read into a buffer of 20 characters";
    if (auto env = platform::getEnv("USERNAME"); env && env->size() <= 19) {
        EXPECT_EQ(upper(user), upper(*env));
    }
}

TEST(PlatformWin32, VersionComesFromTheVersionResource) {
    EXPECT_EQ(platform::fileVersion(), VORDEX_FILE_VERSION);
    EXPECT_FALSE(platform::debuggerAttached());
}

TEST(PlatformWin32, OwnIpv4IsADottedQuad) {
    const std::string ip = platform::ownIpv4();
    ASSERT_FALSE(ip.empty());
    int parts = 0;
    for (std::size_t i = 0; i <= ip.size(); ++i)
        if (i == ip.size() || ip[i] == '.')
            ++parts;
        else
            EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(ip[i]))) << ip;
    EXPECT_EQ(parts, 4) << ip;
}

TEST(PlatformWin32, EnvironmentIsUtf8AndKnowsEmptyFromUnset) {
    const std::string name = "VORDEX_PLATFORM_TEST_VAR";
    platform::setEnv(name, "São José");
    EXPECT_EQ(platform::getEnv(name), "São José");
    platform::setEnv(name, "");
    EXPECT_EQ(platform::getEnv(name), "");
    platform::setEnv(name, std::nullopt);
    EXPECT_EQ(platform::getEnv(name), std::nullopt);
}

TEST(PlatformWin32, ProcessGetsItsArgumentsAsWrittenAndGivesItsExitCode) {
    test::TempDir dir;
    const std::string out = dir.file("args.txt");
    const std::vector<std::string> args = {
        "plain", "with blank", "", "quote\"inside", "trailing\\", "C:\\Program Files\\x\\", "ção",
    };
    std::vector<std::string> all = {out};
    all.insert(all.end(), args.begin(), args.end());
    ASSERT_TRUE(platform::fileExists(argEcho())) << argEcho();
    EXPECT_EQ(platform::runProcess(argEcho(), all), int(args.size()));
    std::string expected;
    for (const auto& a : args)
        expected += a + "\n";
    EXPECT_EQ(test::readBytes(out), expected);
    EXPECT_EQ(platform::runProcess(dir.file("missing.exe"), {}), -1);
}

TEST(PlatformWin32, FoldersAndFilesWithNonAsciiNames) {
    test::TempDir dir;
    const std::string folder = dir.file("São José/ZOLT_8/");
    ASSERT_TRUE(platform::forceDirs(folder));
    EXPECT_TRUE(platform::dirExists(folder));
    EXPECT_FALSE(platform::fileExists(folder));
    ASSERT_TRUE(platform::writeFileAtomic(folder + "ZOLT.INI", "x"));
    EXPECT_TRUE(platform::fileExists(folder + "zolt.ini")) << "names are found whatever their case";
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"São José"});
    EXPECT_FALSE(platform::createDir(dir.file("no/such/parent")));
    EXPECT_FALSE(platform::forceDirs(dir.file("bad:name/x"))) << "an invalid name is refused";
}

TEST(PlatformWin32, ReadOnlyFileIsNeitherWritableNorReplaced) {
    test::TempDir dir;
    const std::string a = dir.file("a.ini");
    ASSERT_TRUE(platform::writeFileAtomic(a, "one"));
    EXPECT_TRUE(platform::isWritable(a));
    std::filesystem::permissions(a, std::filesystem::perms::owner_read);
    EXPECT_FALSE(platform::isWritable(a));
    EXPECT_FALSE(platform::writeFileAtomic(a, "two"));
    EXPECT_EQ(*platform::readFile(a), "one");
}

TEST(PlatformWin32, RecycleBinDeleteOfAFolderMadeByTheTest) {
    if (test::recycleBinIsShared())
        GTEST_SKIP() << "the delete would go to the desktop's recycle bin: give Wine a private "
                        "XDG_DATA_HOME (scripts/test.sh does)";
    test::TempDir dir;
    const std::string victim = dir.file("victim");
    ASSERT_TRUE(platform::forceDirs(victim + "\\sub\\deeper"));
    test::writeBytes(victim + "\\a.txt", "a");
    test::writeBytes(victim + "\\sub\\deeper\\b.txt", "b");
    const std::string keep = dir.file("keep");
    ASSERT_TRUE(platform::createDir(keep));
    EXPECT_TRUE(platform::removeDirTree(victim));
    EXPECT_FALSE(platform::dirExists(victim));
    EXPECT_TRUE(platform::dirExists(keep)) << "only the folder named goes";
}

// vordex-cli writes UTF-8 to the console and gives the console, which the
// shell that started it shares, its own code page back at the end.
TEST(PlatformWin32, TheConsoleGetsItsOwnCodePageBack) {
    if (!::GetConsoleWindow() && !::AllocConsole())
        GTEST_SKIP() << "No console could be made for the test program.";
    const UINT before = ::GetConsoleOutputCP();
    ASSERT_TRUE(::SetConsoleOutputCP(850));
    platform::useUtf8Console();
    EXPECT_EQ(::GetConsoleOutputCP(), UINT(CP_UTF8));
    platform::restoreConsole();
    EXPECT_EQ(::GetConsoleOutputCP(), 850u);
    ::SetConsoleOutputCP(before);
}
