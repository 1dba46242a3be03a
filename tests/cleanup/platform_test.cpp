// The clean-up's operating-system calls on POSIX.
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace vordex::platform {
namespace {

namespace fs = std::filesystem;

// On POSIX the hidden mark comes from the name alone: only ".oculta", with its leading dot, is
// hidden, and the system mark is never set.
TEST(CleanupPlatform, ListMarksHidden) {
    test::TempDir dir;
    fs::create_directories(dir.path() + "ana");
    fs::create_directories(dir.path() + ".oculta");
    test::writeBytes(dir.path() + "arquivo", "");
    auto list = listFolderEntries(dir.path());
    ASSERT_TRUE(list);
    // Keyed by name, so the check does not depend on the order in which the folder lists its
    // entries.
    std::map<std::string, bool> hidden;
    for (const auto& e : *list) {
        hidden[e.name] = e.hidden;
        EXPECT_FALSE(e.system);
    }
    EXPECT_EQ(hidden,
              (std::map<std::string, bool>{{".oculta", true}, {"ana", false}, {"arquivo", false}}));
    // A folder that does not exist gives a false result, not an empty list.
    EXPECT_FALSE(listFolderEntries(dir.path() + "nada"));
}

// reachBelow walks the parts one by one below the base without following links, so {"la", "b"}
// gives ThroughLink even though a/b exists through the link.
TEST(CleanupPlatform, ReachWithoutFollowingLinks) {
    test::TempDir dir;
    fs::create_directories(dir.path() + "a/b");
    fs::create_directory_symlink(dir.path() + "a", dir.path() + "la");
    test::writeBytes(dir.path() + "a/f", "");
    const std::string base = dir.path();
    EXPECT_EQ(reachBelow(base, {"a", "b"}), Reach::Folder);
    EXPECT_EQ(reachBelow(base, {"la", "b"}), Reach::ThroughLink);
    EXPECT_EQ(reachBelow(base, {"la"}), Reach::ThroughLink);
    EXPECT_EQ(reachBelow(base, {"a", "f"}), Reach::NotAFolder);
    EXPECT_EQ(reachBelow(base, {"a", "x"}), Reach::Missing);
    // A ".." part and an empty list of parts are both answered with ThroughLink, the same refusal
    // a link gets, so no walk can leave the base or name the base itself.
    EXPECT_EQ(reachBelow(base, {"a", "..", "a"}), Reach::ThroughLink);
    EXPECT_EQ(reachBelow(base, {}), Reach::ThroughLink);
    // The removal refuses whatever reachBelow refuses, so a/b survives both tries through the
    // link.
    EXPECT_FALSE(removeFolderBelow(base, {"la", "b"}));
    EXPECT_FALSE(removeFolderBelow(base, {"la"}));
    EXPECT_TRUE(fs::exists(dir.path() + "a/b"));
    // Removing the real folder leaves the link "la" in place, now pointing at nothing.
    EXPECT_TRUE(removeFolderBelow(base, {"a"}));
    EXPECT_FALSE(fs::exists(dir.path() + "a"));
    EXPECT_TRUE(fs::is_symlink(dir.path() + "la"));
}

// A folder counts as owner-only when neither it nor its parent lets group or others write; a
// sticky parent is the exception. For example 01777 over 0755 is true, while 0777 over 0755 is
// false.
TEST(CleanupPlatform, OnlyTheOwnerWrites) {
    test::TempDir dir;
    const std::string p = dir.path() + "p/";
    const std::string q = p + "q/";
    fs::create_directories(q);
    struct Case {
        mode_t parent, folder;
        bool expectedValue;
    };
    const Case cases[] = {
        {0755, 0755, true},  {0755, 0700, true},  {0755, 0775, false},  {0755, 0777, false},
        {0777, 0755, false}, {01777, 0755, true}, {0755, 01777, false}, {0775, 0755, false},
    };
    for (const auto& c : cases) {
        ::chmod(p.c_str(), c.parent);
        ::chmod(q.c_str(), c.folder);
        // The modes are printed in octal, so a failing case shows as, for example, "1777 755".
        EXPECT_EQ(onlyOwnerCanWrite(q), c.expectedValue) << std::oct << c.parent << " " << c.folder;
    }
    ::chmod(p.c_str(), 0755);
    // A missing folder is never owner-only.
    EXPECT_FALSE(onlyOwnerCanWrite(dir.path() + "nada/"));
}

// createNewFile writes only when nothing is at the path. An existing file, a link to a file and a
// dangling link are all refused, and nothing is written through a link.
TEST(CleanupPlatform, NewFileNeverOverAnother) {
    test::TempDir dir;
    const std::string f = dir.path() + "lote";
    EXPECT_TRUE(createNewFile(f, "a\n"));
    EXPECT_EQ(test::readBytes(f), "a\n");
    EXPECT_FALSE(createNewFile(f, "b\n"));
    EXPECT_EQ(test::readBytes(f), "a\n");
    test::writeBytes(dir.path() + "alvo", "t");
    fs::create_symlink(dir.path() + "alvo", dir.path() + "ligacao");
    fs::create_symlink(dir.path() + "nada", dir.path() + "pendente");
    EXPECT_FALSE(createNewFile(dir.path() + "ligacao", "b"));
    EXPECT_FALSE(createNewFile(dir.path() + "pendente", "b"));
    EXPECT_EQ(test::readBytes(dir.path() + "alvo"), "t");
    // The refused dangling link did not create its target.
    EXPECT_FALSE(fs::exists(dir.path() + "nada"));
}

TEST(CleanupPlatform, PrivateTemporaryFolder) {
    test::TempDir dir;
    test::EnvGuard env;
    env.set("TMPDIR", dir.path());
    const std::string p = makePrivateTempDir();
    ASSERT_FALSE(p.empty());
    // rfind with position 0 is a starts-with test: the folder is made under TMPDIR.
    EXPECT_EQ(p.rfind(dir.path(), 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The permission bits must be exactly 0700, with no setuid, setgid or sticky bit.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_TRUE(removeEmptyDir(p));
}

// The interpreter starts on its own; the path with blanks and quotes is one
// argument.
TEST(CleanupPlatform, StartsTheBatchWithoutWaiting) {
    test::TempDir dir;
    // The blank, the quote and "$(x)" would be read by a shell if the path were not passed as a
    // single argument.
    const std::string folder = dir.path() + "a b'c$(x)/";
    fs::create_directories(folder);
    const std::string batch = folder + "LimpaUsrWin.sh";
    // The marker path is quoted so the blank in the test folder stays inside one word.
    test::writeBytes(batch, "echo ok > '" + dir.path() + "feito'\n");
    ASSERT_TRUE(startBatch("/bin/sh", batch, false));
    // startBatch does not wait, so the test polls for the marker every 10 ms for up to 20 s.
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir.path() + "feito") && std::chrono::steady_clock::now() < bound)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(dir.path() + "feito"));
    // An interpreter that does not exist makes the start fail.
    EXPECT_FALSE(startBatch(dir.path() + "nao-existe", batch, false));
    // On POSIX shortPath hands back the path unchanged.
    EXPECT_EQ(shortPath(batch), batch);
}

} // namespace
} // namespace vordex::platform
