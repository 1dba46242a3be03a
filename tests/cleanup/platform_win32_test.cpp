// The clean-up's Win32 calls under the real system (Wine in the test script):
// attributes, the shell's delete to the recycle bin, the batch created new in
// the ANSI code page, and cmd.exe started on it; then one whole run whose
// batch cmd.exe carries out. Everything stays inside the test's own folders.
#include "cleanup/rule.h"
#include "cleanup/run.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>

namespace vordex::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The std::string is read as UTF-8 through std::u8string, so names with accents reach the wide
// Win32 calls intact.
std::wstring wide(const std::string& s) {
    const fs::path p(std::u8string(s.begin(), s.end()));
    return p.wstring();
}

// Any successful attribute lookup counts, so this is true for files, folders and links alike.
bool exists(const std::string& p) {
    return ::GetFileAttributesW(wide(p).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void makeDirs(const std::string& p) {
    fs::create_directories(fs::path(std::u8string(p.begin(), p.end())));
}

// True once no process holds the file open (cmd.exe keeps its batch open
// until it ends).
bool released(const std::string& p) {
    // Opening with share mode 0 fails with a sharing violation while any other handle is open.
    const HANDLE h = ::CreateFileW(wide(p).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a sharing violation means the file is still held. Any other failure, such as the file
    // being gone, counts as released.
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() != ERROR_SHARING_VIOLATION;
    ::CloseHandle(h);
    return true;
}

// Waits up to 30 s for `done`; cmd.exe runs on its own.
bool within30s(const std::function<bool()>& done) {
    // Polls every 20 ms and gives false only once the limit has passed with `done` still false.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string cmdExe() {
    wchar_t dir[MAX_PATH];
    const UINT n = ::GetSystemDirectoryW(dir, MAX_PATH);
    // The length GetSystemDirectoryW returns sets where the folder name ends. The result is turned
    // back into UTF-8 bytes for the platform calls.
    const std::u8string u = (fs::path(std::wstring(dir, n)) / L"cmd.exe").u8string();
    return std::string(u.begin(), u.end());
}

// Each test in this fixture deletes through the shell into the recycle bin. SetUp skips the test
// rather than touch a bin that is shared with the user.
class ShellDelete : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::recycleBinIsShared())
            GTEST_SKIP() << "the delete would go to the desktop's recycle bin: give Wine a "
                            "private XDG_DATA_HOME (scripts/test-windows.sh does)";
    }
    test::TempDir dir;
};

// On Win32 the marks come from the attribute bits, not the name. SetFileAttributesW replaces a
// folder's attributes, so each of the two folders carries exactly one mark.
TEST(CleanupWin32, ListMarksHiddenAndSystem) {
    test::TempDir dir;
    for (const char* n : {"ana", "oculta", "sistema"})
        makeDirs(dir.file(n));
    test::writeBytes(dir.file("arquivo"), "");
    ASSERT_TRUE(::SetFileAttributesW(wide(dir.file("oculta")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(::SetFileAttributesW(wide(dir.file("sistema")).c_str(), FILE_ATTRIBUTE_SYSTEM));
    const auto list = listFolderEntries(dir.path());
    ASSERT_TRUE(list);
    std::map<std::string, std::pair<bool, bool>> marks;
    for (const auto& e : *list)
        marks[e.name] = {e.hidden, e.system};
    // std::pair holds {hidden, system} for each name.
    EXPECT_EQ(marks, (std::map<std::string, std::pair<bool, bool>>{{"ana", {false, false}},
                                                                   {"arquivo", {false, false}},
                                                                   {"oculta", {true, false}},
                                                                   {"sistema", {false, true}}}));
    // A missing folder gives a false result here too.
    EXPECT_FALSE(listFolderEntries(dir.file("nada")));
}

TEST_F(ShellDelete, DeletesOnlyTheNamedFolderBelowTheBase) {
    const std::string base = dir.path();
    makeDirs(dir.file("perfis/ana maria/sub/mais"));
    makeDirs(dir.file("perfis/ana"));
    test::writeBytes(dir.file("perfis/ana maria/sub/mais/x.txt"), "x");
    test::writeBytes(dir.file("perfis/arquivo"), "a");
    EXPECT_EQ(reachBelow(base, {"perfis", "ana maria"}), Reach::Folder);
    EXPECT_EQ(reachBelow(base, {"perfis", "arquivo"}), Reach::NotAFolder);
    EXPECT_EQ(reachBelow(base, {"perfis", "nada"}), Reach::Missing);
    // These part lists leave or blur the base: no parts, a ".." part, an empty part, and a part
    // holding a backslash that Windows would split in two. Each is refused both by the walk and by
    // the removal.
    for (const std::vector<std::string>& outside :
         {std::vector<std::string>{}, {"perfis", "..", "perfis"}, {"perfis", ""}, {"a\\b"}}) {
        EXPECT_EQ(reachBelow(base, outside), Reach::ThroughLink);
        EXPECT_FALSE(removeFolderBelow(base, outside));
    }
    // A file at the end of the path is not removed.
    EXPECT_FALSE(removeFolderBelow(base, {"perfis", "arquivo"}));
    EXPECT_TRUE(removeFolderBelow(base, {"perfis", "ana maria"}));
    EXPECT_FALSE(exists(dir.file("perfis/ana maria")));
    // "ana maria" is removed as one name, and its neighbour "ana" survives.
    EXPECT_TRUE(exists(dir.file("perfis/ana"))) << "what the name split at its blank would name";
    EXPECT_TRUE(exists(dir.file("perfis/arquivo")));
    // The second removal finds nothing left to delete and fails.
    EXPECT_FALSE(removeFolderBelow(base, {"perfis", "ana maria"})) << "gone already";
}

TEST_F(ShellDelete, LinkOnThePathIsNotFollowed) {
    makeDirs(dir.file("alvo/ZOLT_8"));
    test::writeBytes(dir.file("alvo/ZOLT_8/f.txt"), "f");
    makeDirs(dir.file("perfis"));
    // Creating a folder link may need a right the test lacks, so a refusal skips the test instead
    // of failing it.
    if (!::CreateSymbolicLinkW(
            wide(dir.file("perfis/ligado")).c_str(), wide(dir.file("alvo")).c_str(),
            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "CreateSymbolicLinkW refused a folder link here (error " << ::GetLastError()
                     << ")";
    // Existence is checked after a reported success, because the link may still be absent.
    if (!exists(dir.file("perfis/ligado")))
        GTEST_SKIP() << "CreateSymbolicLinkW reported success and made no link (Wine 8 does so)";
    // The link sits in the middle of the path, and the walk stops there.
    EXPECT_EQ(reachBelow(dir.path(), {"perfis", "ligado", "ZOLT_8"}), Reach::ThroughLink);
    EXPECT_FALSE(removeFolderBelow(dir.path(), {"perfis", "ligado", "ZOLT_8"}));
    // The link's target and its file are left untouched.
    EXPECT_TRUE(exists(dir.file("alvo/ZOLT_8/f.txt")));
}

TEST(CleanupWin32, BatchCreatedNewInTheAnsiPage) {
    test::TempDir dir;
    const std::string batch = dir.file("LimpaUsrWin.BAT");
    // batchBytes converts the UTF-8 text into the ANSI code page.
    const auto bytes = batchBytes("RD \"C:\\Usuários\\José\" /s /q\r\n");
    ASSERT_TRUE(bytes);
    // The exact bytes are checked only on page 1252, whose single-byte form the expected text
    // spells out.
    if (::GetACP() == 1252) {
        EXPECT_EQ(*bytes, "RD \"C:\\Usu\xE1rios\\Jos\xE9\" /s /q\r\n");
    }
    EXPECT_TRUE(createNewFile(batch, *bytes));
    EXPECT_EQ(test::readBytes(batch), *bytes);
    // The existing batch is never overwritten, and its bytes stay as they were.
    EXPECT_FALSE(createNewFile(batch, "outro")) << "never over an existing file";
    EXPECT_EQ(test::readBytes(batch), *bytes);
    // A "%" in a path is accepted, because the batch line doubles it. A double quote, a line
    // break, or a character with no ANSI form is refused.
    EXPECT_TRUE(batchCanCarry("C:\\Users\\por%cento%\\x"));
    for (const char* no : {"C:\\a\"b", "C:\\a\r\nRD C:\\", "C:\\\xE2\x98\x83"}) // ☃: no ANSI
        EXPECT_FALSE(batchCanCarry(no)) << no;
    EXPECT_TRUE(batchCanCarry("C:\\Users\\ana maria\\AppData"));
}

TEST(CleanupWin32, PrivateTemporaryFolder) {
    const std::string p = makePrivateTempDir();
    ASSERT_FALSE(p.empty());
    // The folder name ends with a backslash, ready for a file name to be appended.
    EXPECT_EQ(p.back(), '\\');
    EXPECT_TRUE(dirExists(p));
    EXPECT_TRUE(removeEmptyDir(p));
    EXPECT_FALSE(dirExists(p));
    // Once removed, the folder fails the owner-only test the way any missing folder does.
    EXPECT_FALSE(onlyOwnerCanWrite(p)) << "a missing folder";
}

// cmd.exe runs the batch from its own folder, whose name holds what cmd.exe
// would otherwise read ("&", "%", blanks), by both ways of starting it.
TEST(CleanupWin32, CmdExeRunsTheBatchWithoutWaiting) {
    test::TempDir dir;
    ASSERT_TRUE(fileExists(cmdExe())) << cmdExe();
    // Both ways of starting run in turn. Each uses its own folder, so the marker of the first run
    // cannot satisfy the second.
    for (bool shellOpen : {false, true}) {
        SCOPED_TRACE(shellOpen ? "ShellExecuteW" : "CreateProcessW");
        const std::string folder = dir.file(shellOpen ? "b c&d%x" : "a b&c%OS%") + "\\";
        makeDirs(folder);
        const std::string batch = folder + "LimpaUsrWin.BAT";
        // The marker is written to a relative path, so it lands in the batch's folder only if
        // cmd.exe runs there. echo writes "ok" followed by CRLF.
        ASSERT_TRUE(createNewFile(batch, "echo ok> feito.txt\r\n"));
        ASSERT_TRUE(startBatch(cmdExe(), batch, shellOpen));
        EXPECT_TRUE(within30s([&] { return test::readBytes(folder + "feito.txt") == "ok\r\n"; }));
    }
    // A missing interpreter makes the start fail before anything runs.
    EXPECT_FALSE(startBatch(dir.file("nao.exe"), dir.file("a b&c%OS%\\LimpaUsrWin.BAT"), false));
    // The shell would run it in the folder that %OS% expands to.
    EXPECT_FALSE(startBatch(cmdExe(), dir.file("a b&c%OS%\\LimpaUsrWin.BAT"), true));
    test::writeBytes(dir.file("x&y.bat"), "echo x\r\n");
    // A batch whose own name holds "&" is refused.
    EXPECT_FALSE(startBatch(cmdExe(), dir.file("x&y.bat"), false))
        << "a batch name cmd.exe would read otherwise";
    // The short form of an existing path names the same file. A missing file has no short form and
    // gives "".
    const std::string shortForm = shortPath(dir.file("a b&c%OS%\\LimpaUsrWin.BAT"));
    EXPECT_FALSE(shortForm.empty());
    EXPECT_TRUE(fileExists(shortForm)) << shortForm;
    EXPECT_EQ(shortPath(dir.file("nada.bat")), "");
}

// The lines the clean-up writes, run by cmd.exe: each removes its own folder,
// whatever "%", "&" or blanks its name holds, and nothing else.
TEST(CleanupWin32, RdLinesRemoveOnlyTheirFolder) {
    test::TempDir dir;
    // Each name holds characters that cmd.exe reads specially: blanks, "%", "&", ";", "^",
    // parentheses and "!".
    const std::vector<std::string> names = {"ana maria",     "por%cento%", "%PATH%", "e&comercial",
                                            "ponto;virgula", "chap^eu",    "a)b(c",  "!bang!"};
    // A name whose ANSI bytes cmd.exe would read as other characters (it
    // reads the OEM code page) gets no line.
    if (::GetACP() == 1252 && ::GetOEMCP() != 1252) {
        // Accented letters are fine in the ANSI page but would reach cmd.exe as other characters
        // in the OEM page, so batchCanCarry refuses such a path.
        EXPECT_FALSE(batchCanCarry(dir.file("perfis/São José")));
    }
    // "ana" and its subfolder are what a line cut short at the blank in "ana maria" would hit;
    // they must survive.
    makeDirs(dir.file("perfis/ana/ficar"));
    std::string text;
    for (const auto& n : names) {
        makeDirs(dir.file("perfis/" + n + "/sub"));
        test::writeBytes(dir.file("perfis/" + n + "/sub/x.txt"), "x");
        // The folder is passed with its trailing backslash. The test expects cmdBatchLine to give
        // a line for it.
        const auto line = cleanup::cmdBatchLine(dir.file("perfis/" + n) + "\\");
        ASSERT_TRUE(line) << n;
        ASSERT_TRUE(batchCanCarry(dir.file("perfis/" + n))) << n;
        // cmd.exe batch lines end in CRLF.
        text += *line + "\r\n";
    }
    const auto bytes = batchBytes(text);
    ASSERT_TRUE(bytes);
    makeDirs(dir.file("lote"));
    const std::string batch = dir.file("lote/LimpaUsrWin.BAT");
    ASSERT_TRUE(createNewFile(batch, *bytes));
    ASSERT_TRUE(startBatch(cmdExe(), batch, false));
    // Waits until every named folder is gone; the batch text is printed on failure.
    EXPECT_TRUE(within30s([&] {
        for (const auto& n : names)
            if (exists(dir.file("perfis/" + n)))
                return false;
        return true;
    })) << text;
    std::vector<std::string> remaining;
    // The iterator takes the wide path, and each name is turned back into UTF-8 for the
    // comparison.
    for (const auto& e : fs::directory_iterator(wide(dir.file("perfis")))) {
        const std::u8string u = e.path().filename().u8string();
        remaining.emplace_back(u.begin(), u.end());
    }
    // After the batch runs, "ana" is the only entry left in the profiles folder.
    EXPECT_EQ(remaining, std::vector<std::string>{"ana"});
    EXPECT_TRUE(exists(dir.file("perfis/ana/ficar")));
}

// One whole run on a fake machine: the shell delete takes the free folders,
// a refused one goes to the batch that cmd.exe runs; the batch is gone at the
// end and the second pass sees the folder gone.
TEST_F(ShellDelete, AWholeCleanup) {
    // With USERDOMAIN unset, the rule below is built without the maker domain, so each system
    // folder ends in Tavrosel\ZOLT_8.
    test::EnvGuard env;
    env.set("USERDOMAIN", std::nullopt);
    const std::string profiles = dir.file("perfis") + "\\";
    const std::string program = dir.file("programa") + "\\";
    makeDirs(program);
    auto system = [&](const std::string& n) {
        return profiles + n + "\\AppData\\Roaming\\Tavrosel\\ZOLT_8\\";
    };
    // The blank and "%x%" in the second name test how the batch line escapes them.
    for (const char* n : {"alice", "preso dois%x%"}) {
        makeDirs(system(n) + "sub");
        test::writeBytes(system(n) + "sub\\f.txt", "f");
    }
    // bob has no system folder, so it ends NotFound.
    makeDirs(profiles + "bob\\AppData\\Roaming");
    // The batch goes into the test's own program folder. Restore's destructor clears the override
    // on every way out of the test.
    platform::setProgramDirOverride(program, "vordex.exe");
    struct Restore {
        ~Restore() { platform::setProgramDirOverride(""); }
    } restore;

    cleanup::Hooks g;
    std::vector<std::string> batches;
    // Records each batch path and still starts it for real.
    g.startProcess = [&](const std::string& i, const std::string& l, bool shell) {
        batches.push_back(l);
        return startBatch(i, l, shell);
    };
    // The first wait lasts until cmd.exe is done with the batch: the folder is
    // gone and the batch file is no longer held open.
    int waits = 0;
    // Every wait must ask for kBatchWaitMs. The first wait blocks until cmd.exe has removed the
    // folder and let go of the batch, so the second pass sees the folder gone.
    g.wait = [&](int ms) {
        EXPECT_EQ(ms, cleanup::kBatchWaitMs);
        if (waits++ == 0) {
            EXPECT_TRUE(within30s([&] { return !exists(system("preso dois%x%")); }));
            EXPECT_TRUE(within30s([&] { return batches.empty() || released(batches[0]); }));
        }
    };
    // Refusing the direct deletion of "preso dois%x%" forces that folder into the batch.
    g.removeBelow = [](const std::string& base, const std::vector<std::string>& parts) {
        return parts.front() != "preso dois%x%" && removeFolderBelow(base, parts);
    };
    cleanup::Observer obs;
    // The rule's fields are the profiles folder, the rest of the path, the domain flag, the
    // program folder and the separator.
    cleanup::CleanupRun cleaning({profiles, "\\AppData\\Roaming", false, program, '\\'}, obs, g);
    cleaning.limpar();

    std::map<std::string, cleanup::Status> status;
    for (const auto& e : cleaning.entries())
        status[e.name] = e.status;
    // "preso dois%x%" ends Clean because the pass after the batch finds its folder missing.
    EXPECT_EQ(status,
              (std::map<std::string, cleanup::Status>{{"alice", cleanup::Status::Clean},
                                                      {"bob", cleanup::Status::NotFound},
                                                      {"preso dois%x%", cleanup::Status::Clean}}));
    // A run that writes a batch waits twice.
    EXPECT_EQ(waits, 2);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_FALSE(exists(batches[0])) << "the batch is deleted after its start";
    // The deletions stop at the system folders; the folders around them stay.
    EXPECT_TRUE(exists(profiles + "bob\\AppData\\Roaming"));
    EXPECT_TRUE(exists(profiles + "alice\\AppData\\Roaming\\Tavrosel"));
    // Nothing is left in the program folder, not even the batch.
    EXPECT_TRUE(fs::is_empty(wide(program)));
}

} // namespace
} // namespace vordex::platform
