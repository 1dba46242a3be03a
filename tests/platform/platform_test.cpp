#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace vordex;

TEST(Platform, FileOperations) {
    test::TempDir dir;
    const std::string a = dir.file("a.txt"), b = dir.file("B.TXT");
    EXPECT_FALSE(platform::fileExists(a));
    ASSERT_TRUE(platform::writeFileAtomic(a, "one"));
    EXPECT_EQ(*platform::readFile(a), "one");
    ASSERT_TRUE(platform::writeFileAtomic(a, "two"));
    EXPECT_EQ(*platform::readFile(a), "two");
    EXPECT_EQ(platform::listDir(dir.path()), std::vector<std::string>{"a.txt"}); // no temp left

    EXPECT_TRUE(platform::copyFileNoOverwrite(a, b));
    EXPECT_FALSE(platform::copyFileNoOverwrite(a, b)) << "never overwrites";
    EXPECT_EQ(*platform::findNoCase(dir.path(), "A.TXT"), a);
    EXPECT_EQ(*platform::findNoCase(dir.path(), "b.txt"), b);
    EXPECT_FALSE(platform::findNoCase(dir.path(), "c.txt"));
    EXPECT_FALSE(platform::renameFile(a, b)) << "target exists";
    EXPECT_TRUE(platform::removeFile(b));
    EXPECT_TRUE(platform::renameFile(a, b));

    EXPECT_FALSE(platform::writeFileAtomic(dir.file("missing/x.ini"), "x")) << "folder never made";
}

TEST(Platform, FolderTreeMadeAndDeleted) {
    if (test::recycleBinIsShared())
        GTEST_SKIP() << "the delete would go to the desktop's recycle bin: give Wine a private "
                        "XDG_DATA_HOME (scripts/test.sh does)";
    test::TempDir dir;
    EXPECT_TRUE(platform::forceDirs(dir.file("p/q/r")));
    EXPECT_TRUE(platform::removeDirTree(dir.file("p")));
    EXPECT_FALSE(platform::dirExists(dir.file("p")));
}

TEST(Platform, WriteFileAtomicRefusesReadOnly) {
    test::TempDir dir;
    const std::string a = dir.file("a.ini");
    ASSERT_TRUE(platform::writeFileAtomic(a, "one"));
    std::filesystem::permissions(a, std::filesystem::perms::owner_read |
                                        std::filesystem::perms::group_read |
                                        std::filesystem::perms::others_read);
    EXPECT_FALSE(platform::writeFileAtomic(a, "two")) << "read-only, even for root";
    EXPECT_EQ(*platform::readFile(a), "one");
}

TEST(Platform, WriteFileAtomicKeepsLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "the C++ runtime of the Windows build makes no symbolic links";
#endif
    test::TempDir dir;
    const std::string target = dir.file("target.ini"), link = dir.file("link.ini");
    ASSERT_TRUE(platform::writeFileAtomic(target, "old"));
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(platform::writeFileAtomic(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(*platform::readFile(target), "new");
}

// A link whose file is missing (a share not mounted, a file not made yet):
// the write goes to the end of its chain, or fails, and the link stays.
TEST(Platform, WriteThroughDanglingLinks) {
#ifdef _WIN32
    GTEST_SKIP() << "the C++ runtime of the Windows build makes no symbolic links";
#endif
    namespace fs = std::filesystem;
    struct Case {
        const char* what;
        // Links made in order: {link, target}; "@" stands for the folder.
        std::vector<std::pair<std::string, std::string>> links;
        const char* written; // the file the write makes; nullptr: refused
    };
    const Case cases[] = {
        {"relative", {{"ZOLT.INI", "share/zolt.ini"}}, "share/zolt.ini"},
        {"absolute", {{"ZOLT.INI", "@share/zolt.ini"}}, "share/zolt.ini"},
        {"relative to the link's own folder",
         {{"ZOLT.INI", "sub/l1"}, {"sub/l1", "../share/z"}},
         "share/z"},
        {"chain", {{"ZOLT.INI", "l1"}, {"l1", "@l2"}, {"l2", "share/end.ini"}}, "share/end.ini"},
        {"blank and quote", {{"ZOLT.INI", "share/a b'c\"d.ini"}}, "share/a b'c\"d.ini"},
        {"folder missing", {{"ZOLT.INI", "unmounted/zolt.ini"}}, nullptr},
        {"loop", {{"ZOLT.INI", "l1"}, {"l1", "l2"}, {"l2", "l1"}}, nullptr},
        {"to itself", {{"ZOLT.INI", "ZOLT.INI"}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        ASSERT_TRUE(platform::createDir(dir.file("share")));
        ASSERT_TRUE(platform::createDir(dir.file("sub")));
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target[0] == '@' ? dir.path() + target.substr(1) : target,
                               dir.file(link));
        const std::string link = dir.file("ZOLT.INI");
        const auto before = fs::read_symlink(link);
        EXPECT_EQ(platform::writeFileAtomic(link, "one"), c.written != nullptr);
        EXPECT_EQ(
            platform::updateFileAtomic(
                link, [](const std::optional<std::string>& now) { return now.value_or("") + "+"; }),
            c.written != nullptr);
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), before);
        if (c.written) {
            EXPECT_EQ(platform::readFile(dir.file(c.written)), "one+");
        }
        EXPECT_FALSE(platform::dirExists(dir.file("unmounted")));
    }
}

#ifndef _WIN32
TEST(Platform, WriteFileAtomicKeepsTheOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only a privileged process can hand a file to another owner";
    test::TempDir dir;
    const std::string a = dir.file("ZOLT.INI");
    ASSERT_TRUE(platform::writeFileAtomic(a, "one"));
    ASSERT_EQ(::chown(a.c_str(), 4242, 4243), 0);
    ASSERT_TRUE(platform::writeFileAtomic(a, "two"));
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4243u);
    EXPECT_EQ(*platform::readFile(a), "two");
}
#endif

TEST(Platform, Identity) {
    EXPECT_LE(platform::computerName().size(), 15u);
    EXPECT_EQ(platform::computerName().find('.'), std::string::npos);
    EXPECT_FALSE(platform::userName().empty());
    EXPECT_EQ(platform::fileVersion(), VORDEX_FILE_VERSION);
    EXPECT_FALSE(platform::programDir().empty());
    const char sep = platform::pathSeparator();
    EXPECT_EQ(platform::programDir().back(), sep);
    platform::setProgramDirOverride(std::string("x") + sep + "y");
    EXPECT_EQ(platform::programDir(), std::string("x") + sep + "y" + sep);
    platform::setProgramDirOverride("");
}
