// The clean-up run on a fake machine in a temporary folder: profiles, files,
// hostile names and planted links. The batch runs through the real /bin/sh
// (at once, so that nothing waits); the 5000 ms waits are only recorded.
#include "cleanup/run.h"
#include "platform/cleanup.h"
#include "platform/platform.h"
#include "settings/envguard.h"
#include "support/tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <tuple>

namespace vordex::cleanup {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

struct Record : Observer {
    std::vector<std::string> listedNames;
    std::vector<std::pair<int, int>> progressSteps;
    std::vector<std::string> examined;
    void listed(const std::vector<Entry>& e) override {
        for (const auto& x : e)
            listedNames.push_back(x.name);
    }
    void progress(int p, int m) override { progressSteps.emplace_back(p, m); }
    void examining(const std::string& folder) override { examined.push_back(folder); }
};

struct Start {
    std::string interpreter, batch, content;
    bool openInShell = false;
    mode_t folderMode = 0;
};

class Machine : public ::testing::Test {
protected:
    void SetUp() override {
        profiles = tmp.path() + "perfis/";
        program = tmp.path() + "programa/";
        outside = tmp.path() + "fora/";
        fs::create_directories(profiles);
        fs::create_directories(program);
        fs::create_directories(outside + "canario");
        test::writeBytes(outside + "canario/f.txt", "x");
        ::chmod(program.c_str(), 0755);
        platform::setProgramDirOverride(program);
        env.set("USERDOMAIN", std::nullopt);
        env.set("VORDEX_MAKER_DOMAIN", std::nullopt);
    }

    FolderRule rule() const { return {profiles, "/.config", false, program, '/'}; }
    std::string system(const std::string& name) const {
        return profiles + name + "/.config/Tavrosel/ZOLT_8/";
    }
    // A profile with its system folder (files and a subfolder in it) and
    // files beside it that must stay.
    void makeProfile(const std::string& name, bool withSystem = true) {
        fs::create_directories(profiles + name + "/.config/Tavrosel");
        test::writeBytes(profiles + name + "/manter.txt", "m");
        test::writeBytes(profiles + name + "/.config/Tavrosel/vizinho.txt", "v");
        if (withSystem) {
            fs::create_directories(system(name) + "sub");
            test::writeBytes(system(name) + "dados.ini", "d");
            test::writeBytes(system(name) + "sub/x", "x");
        }
    }
    // Every path under the temporary folder, links not followed.
    std::set<std::string> tree() const {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(tmp.path()); it != end(it); ++it)
            out.insert(it->path().string());
        return out;
    }
    // What must remain: everything but the named system folders.
    std::set<std::string> withoutSystems(std::set<std::string> before,
                                         const std::vector<std::string>& names) const {
        for (const auto& n : names) {
            std::string s = system(n);
            s.pop_back();
            for (auto it = before.begin(); it != before.end();)
                it = (*it == s || it->rfind(s + "/", 0) == 0) ? before.erase(it) : std::next(it);
        }
        return before;
    }

    // Hooks: waits recorded, the batch run by /bin/sh at once, the deletion
    // refused for the profiles in `refuse` (as a folder in use would be).
    Hooks hooks() {
        Hooks g;
        g.wait = [this](int ms) { waits.push_back(ms); };
        g.startProcess = [this](const std::string& i, const std::string& l, bool shell) {
            Start in{i, l, test::readBytes(l), shell, 0};
            struct stat st {};
            if (::stat(fs::path(l).parent_path().c_str(), &st) == 0)
                in.folderMode = st.st_mode & 07777;
            starts.push_back(in);
            return platform::runProcess(i, {l}) >= 0;
        };
        g.removeBelow = [this](const std::string& base, const std::vector<std::string>& parts) {
            if (refuse.count(parts.front()))
                return false;
            return platform::removeFolderBelow(base, parts);
        };
        return g;
    }

    std::map<std::string, Status> runs(Record& reg, FolderRule r) {
        CleanupRun cleaning(std::move(r), reg, hooks());
        cleaning.limpar();
        std::map<std::string, Status> status;
        for (const auto& e : cleaning.entries())
            status[e.name] = e.status;
        return status;
    }
    std::map<std::string, Status> runs(Record& reg) { return runs(reg, rule()); }

    test::TempDir tmp;
    test::EnvGuard env;
    std::string profiles, program, outside;
    std::vector<int> waits;
    std::vector<Start> starts;
    std::set<std::string> refuse;
};

std::string withoutSlash(std::string s) {
    s.pop_back();
    return s;
}

TEST_F(Machine, ProfilesWithAndWithoutFolderAHiddenFileAndALockedFolder) {
    makeProfile("alice");
    makeProfile("bob", false);
    makeProfile("preso");
    makeProfile(".oculto");
    test::writeBytes(profiles + "arquivo.txt", "a");
    refuse = {"preso"};
    const auto before = tree();

    Record reg;
    const auto status = runs(reg);

    EXPECT_EQ(status, (std::map<std::string, Status>{{"alice", Status::Clean},
                                                     {"arquivo.txt", Status::NotFound},
                                                     {"bob", Status::NotFound},
                                                     {"preso", Status::Clean}}));
    EXPECT_EQ(tree(), withoutSystems(before, {"alice", "preso"}));
    // One batch line for the folder the first pass left, run by /bin/sh as a
    // new process; the batch is gone afterwards.
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].interpreter, "/bin/sh");
    EXPECT_FALSE(starts[0].openInShell);
    EXPECT_EQ(starts[0].batch, program + "LimpaUsrWin.sh");
    EXPECT_EQ(starts[0].content, "rm -rf -- '" + withoutSlash(system("preso")) + "'\n");
    EXPECT_FALSE(fs::exists(program + "LimpaUsrWin.sh"));
    EXPECT_EQ(waits, (std::vector<int>{5000, 5000}));
    // The progress runs 1..n twice.
    std::vector<std::pair<int, int>> two;
    for (int time = 0; time < 2; ++time)
        for (int i = 0; i <= 4; ++i)
            two.emplace_back(i, 4);
    EXPECT_EQ(reg.progressSteps, two);
    EXPECT_EQ(reg.examined.size(), 8u);
}

TEST_F(Machine, WhenEverythingLeavesThereIsNoBatchNorWait) {
    makeProfile("alice");
    makeProfile("bob");
    Record reg;
    const auto status = runs(reg);
    EXPECT_EQ(status.at("alice"), Status::Clean);
    EXPECT_EQ(status.at("bob"), Status::Clean);
    EXPECT_TRUE(starts.empty());
    EXPECT_TRUE(waits.empty());
    EXPECT_THAT(reg.progressSteps, ElementsAre(std::pair(0, 2), std::pair(1, 2), std::pair(2, 2)));
}

TEST_F(Machine, MissingProfilesFolderEndsWithNothing) {
    Record reg;
    FolderRule r = rule();
    r.pastaUsrWin = tmp.path() + "nao-existe/";
    EXPECT_TRUE(runs(reg, r).empty());
    EXPECT_TRUE(reg.listedNames.empty());
    EXPECT_TRUE(reg.progressSteps.empty());
}

// Each hostile name removes its own system folder and nothing else, by the
// direct deletion and by the batch; a name the batch cannot carry gets no
// line and stays "Erro".
TEST_F(Machine, HostileNamesDeleteOnlyTheirFolder) {
    const std::vector<std::string> names = {
        "ana maria",     "aspas\"duplas",
        "aspa'simples",  "a' ; echo -- 'x",
        "dolar$HOME",    "$(echo x)",
        "crase`echo x`", "ponto;e;virgula",
        "e&comercial",   "por%cento%",
        "%PATH%",        "quebra\nlinha",
        "tab\tdentro",   "*",
    };
    for (bool throughBatch : {false, true}) {
        SCOPED_TRACE(throughBatch ? "batch" : "direct");
        fs::remove_all(profiles);
        fs::create_directories(profiles);
        makeProfile("ana"); // what "ana maria" split at the blank would name
        refuse.clear();
        starts.clear();
        for (const auto& n : names) {
            makeProfile(n);
            if (throughBatch)
                refuse.insert(n);
        }
        refuse.insert("ana");
        const auto before = tree();

        Record reg;
        const auto status = runs(reg);
        std::vector<std::string> deleted;
        for (const auto& n : names) {
            SCOPED_TRACE(n);
            const bool withoutLine = throughBatch && n.find('\n') != std::string::npos;
            EXPECT_EQ(status.at(n), withoutLine ? Status::Error : Status::Clean);
            EXPECT_EQ(fs::exists(system(n)), withoutLine);
            if (!withoutLine)
                deleted.push_back(n);
        }
        // "ana" is always refused: its line must run alone in the batch.
        deleted.push_back("ana");
        EXPECT_EQ(status.at("ana"), Status::Clean);
        EXPECT_EQ(tree(), withoutSystems(before, deleted));
        ASSERT_EQ(starts.size(), 1u);
        EXPECT_EQ(starts[0].content.find("quebra"), std::string::npos);
    }
}

// Links: on the way to the system folder (the profile's own entry, a folder
// on the way, the system folder itself) nothing is followed or deleted; inside
// the system folder a link goes as a link.
TEST_F(Machine, LinksOnThePathAndInside) {
    auto makeTarget = [&](const std::string& folder) {
        fs::create_directories(folder);
        test::writeBytes(folder + "/alvo.txt", "t");
    };
    makeTarget(outside + "cfg/Tavrosel/ZOLT_8");
    fs::create_directories(profiles + "caminho");
    fs::create_directory_symlink(outside + "cfg", profiles + "caminho/.config");

    makeTarget(outside + "z8");
    makeProfile("final", false);
    fs::create_directory_symlink(outside + "z8", profiles + "final/.config/Tavrosel/ZOLT_8");

    makeTarget(outside + "perfil/.config/Tavrosel/ZOLT_8");
    fs::create_directory_symlink(outside + "perfil", profiles + "perfil");

    makeTarget(outside + "dentro");
    test::writeBytes(outside + "arquivo.txt", "a");
    makeProfile("dentro");
    fs::create_directory_symlink(outside + "dentro", system("dentro") + "l");
    fs::create_symlink(outside + "arquivo.txt", system("dentro") + "sub/lf");
    const auto before = tree();

    Record reg;
    const auto status = runs(reg);
    EXPECT_EQ(status, (std::map<std::string, Status>{{"caminho", Status::Error},
                                                     {"dentro", Status::Clean},
                                                     {"final", Status::Error},
                                                     {"perfil", Status::Error}}));
    EXPECT_EQ(tree(), withoutSystems(before, {"dentro"}));
    // A folder reached through a link gets no batch line.
    EXPECT_TRUE(starts.empty());
}

TEST_F(Machine, RestWithDotDotStaysInTheProfilesFolder) {
    makeProfile("ana");
    fs::create_directories(tmp.path() + "Tavrosel/ZOLT_8");
    const auto before = tree();
    FolderRule r = rule();
    r.compPastaUsrWin = "/../..";
    Record reg;
    EXPECT_EQ(runs(reg, r).at("ana"), Status::Error);
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(starts.empty());
}

// A folder that neither the deletion nor the batch can remove ends "Erro"
// after both passes.
TEST_F(Machine, FolderThatCannotBeDeleted) {
    makeProfile("ana");
    std::string locked;
    if (::geteuid() == 0) {
        locked = system("ana") + "sub/x";
        const int rc = platform::runProcess("/usr/bin/chattr", {"+i", locked});
        if (rc != 0)
            GTEST_SKIP() << "this file system refuses chattr +i (rc " << rc
                         << "); root ignores folder rights, so there is no undeletable folder";
    } else {
        ::chmod((profiles + "ana/.config/Tavrosel").c_str(), 0555);
    }
    struct Release {
        std::string f;
        ~Release() {
            if (!f.empty())
                platform::runProcess("/usr/bin/chattr", {"-i", f});
        }
    } release{locked};

    Record reg;
    EXPECT_EQ(runs(reg).at("ana"), Status::Error);
    EXPECT_TRUE(fs::exists(system("ana")));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].content, "rm -rf -- '" + withoutSlash(system("ana")) + "'\n");
    EXPECT_EQ(reg.progressSteps.size(), 4u);
}

// The batch goes to the program's folder only when no other user can write
// there; otherwise to a private folder of the run, removed afterwards. It is
// always created new.
TEST_F(Machine, PlaceOfTheBatch) {
    makeProfile("ana");
    refuse = {"ana"};
    const std::string temporary = tmp.path() + "tmp/";
    fs::create_directories(temporary);
    env.set("TMPDIR", temporary);

    ::chmod(program.c_str(), 0777);
    Record reg;
    EXPECT_EQ(runs(reg).at("ana"), Status::Clean);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].batch.rfind(temporary, 0), 0u) << starts[0].batch;
    EXPECT_EQ(starts[0].folderMode, 0700u);
    EXPECT_TRUE(fs::is_empty(temporary));
    EXPECT_TRUE(fs::is_empty(program));

    // A link planted where the batch goes is replaced, its target untouched.
    ::chmod(program.c_str(), 0755);
    test::writeBytes(outside + "alvo.sh", "exit 0\n");
    fs::create_symlink(outside + "alvo.sh", program + "LimpaUsrWin.sh");
    makeProfile("ana");
    starts.clear();
    Record reg2;
    EXPECT_EQ(runs(reg2).at("ana"), Status::Clean);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].batch, program + "LimpaUsrWin.sh");
    EXPECT_EQ(test::readBytes(outside + "alvo.sh"), "exit 0\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(program + "LimpaUsrWin.sh")));
}

TEST_F(Machine, ExecutaModuloChecksFilesAndShellModulo) {
    test::MessageBoxCapture boxes;
    Record reg;
    CleanupRun cleaning(rule(), reg, hooks());
    starts.clear();
    const std::string batch = program + "LimpaUsrWin.sh";
    test::writeBytes(batch, "exit 0\n");

    cleaning.executaModulo(program + "nao.sh", batch);
    cleaning.executaModulo("/bin/sh", program + "falta.sh");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].title, "ATENÇÃO");
    EXPECT_EQ(boxes.shown()[0].text, "A aplicativo \"" + program + "nao.sh\" não foi encontrado!");
    EXPECT_EQ(boxes.shown()[1].text, "O arquivo \"" + program + "falta.sh\" não foi encontrado!");
    EXPECT_TRUE(starts.empty());

    for (const auto& [value, shell] : std::vector<std::pair<std::string, bool>>{
             {"", false}, {"WIN2000", true}, {"win2000", false}, {"WINXP", false}}) {
        test::writeBytes(program + "ZOLT.INI", "[ZOLT]\r\nSHELL_MODULO=" + value + "\r\n");
        starts.clear();
        cleaning.executaModulo("/bin/sh", batch);
        ASSERT_EQ(starts.size(), 1u) << value;
        EXPECT_EQ(starts[0].openInShell, shell) << value;
    }
}

} // namespace
} // namespace vordex::cleanup
