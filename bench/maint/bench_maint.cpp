// Times one backup and one restore of a base of MB megabytes (200 unless
// told) through TFDScripts (execBackup/execRestore, verbose, the restore with
// its metadata-only check first) and through `vordex-cli backup` and `restore`
// (the command's own code; the restore goes into a new file beside the base
// and swaps it in), against the same work done by the server's own tool,
// `gbak -se` through the services manager (verbose too), on the private server
// (eval "$(scripts/fbserver.sh start DIR)" first). Prints the medians and the
// ratio to gbak of each.
//
//   bench_maint [ROUNDS [MB]]
#include "cli/commands.h"
#include "db/connection.h"
#include "db/fb/fb.h"
#include "db/fdscripts.h"
#include "platform/platform.h"
#include "settings/inifile.h"
#include "stats.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using bench::median;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) {
        std::fprintf(stderr, "%s is not set: start the private server first\n", name);
        std::exit(2);
    }
    return v;
}

// Quoted for /bin/sh: nothing in it is read by the shell.
std::string shq(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

void gbak(const std::string& args) {
    // The password reaches gbak through ISC_PASSWORD, never the command line.
    const std::string cmd = "gbak " + args + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) {
        std::fprintf(stderr, "gbak failed: %s\n", args.c_str());
        std::exit(1);
    }
}

// Runs a command of vordex-cli in this process, its progress (standard
// error) thrown away as gbak's is.
void cli(const std::vector<std::string>& args) {
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    std::ostringstream out, err;
    const int status = vordex::cli::run(args, out, err);
    ::dup2(saved, 2);
    ::close(null);
    ::close(saved);
    if (status != 0) {
        std::fprintf(stderr, "vordex-cli %s failed:\n%s%s\n", args[0].c_str(), out.str().c_str(),
                     err.str().c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 200;
    const std::string host = env("VORDEX_TEST_FB_HOST") + "/" + env("VORDEX_TEST_FB_PORT");
    const std::string pw = env("VORDEX_TEST_FB_ADMIN_PASSWORD");
    const std::string lib = env("VORDEX_TEST_FB_CLIENT");
    setenv("VORDEX_ADMIN_PASSWORD", pw.c_str(), 1);
    setenv("ISC_USER", "SYSDBA", 1);
    setenv("ISC_PASSWORD", pw.c_str(), 1);

    char tmpl[] = "/tmp/vordex-bench-maint-XXXXXX";
    if (!mkdtemp(tmpl))
        return 1;
    const std::string dir = std::string(tmpl) + "/";
    // The station of the command line: its base is the one backed up.
    const std::string year = "2024";
    const std::string base = dir + "ARQ" + year + "/ZOLT" + year + ".FDB";
    std::filesystem::create_directories(dir + "ARQ" + year);
    vordex::platform::setEnv("APPDATA", dir + "appdata");
    {
        vordex::IniFile ini(dir + "ZOLT.INI");
        ini.writeString("ZOLT", "Servidor", host);
        ini.writeString("ZOLT", "Caminho_Base_Dados", dir);
        ini.writeString("ZOLT", "Ano", year);
        ini.writeString("ZOLT", "DLL", lib);
        ini.writeString("ZOLT", "SO_Servidor", "LINUX");
        ini.writeString("ZOLT", "TERMINAL_SERVICES", "N");
    }
    if (!vordex::platform::copyFileNoOverwrite(env("VORDEX_TEST_FB_DB_MODELO"), base))
        return 1;
    {
        vordex::TFDConnection c;
        c.setParams({"Database=" + host + ":" + base, "User_Name=SYSDBA", "Password=" + pw,
                     "CharacterSet=WIN1252"});
        c.setVendorLib(lib);
        c.execSQL("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(200))");
        // Random text, so that record compression keeps the size: about 4600
        // rows a megabyte, in blocks of 90,000.
        const int rows = megabytes * 4600;
        // Each block keeps the server busy, in silence, for a while.
        c.open();
        const vordex::fb::Attachment::LongWork longWork(c.attachment());
        for (int first = 0; first < rows; first += 90000)
            c.execSQL("EXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(first) +
                      "; BEGIN WHILE (I < " + std::to_string(std::min(rows, first + 90000)) +
                      ") DO BEGIN INSERT INTO BIG VALUES (:I, UUID_TO_CHAR(GEN_UUID()) || "
                      "UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) || "
                      "UUID_TO_CHAR(GEN_UUID())); I = I + 1; END END");
    }
    std::printf("base %.1f MB\n", std::filesystem::file_size(base) / 1e6);

    auto helper = [&](const std::string& db) {
        auto f = std::make_unique<vordex::TFDScripts>();
        f->_paramsConfig.Server_Port_Database = host + ":" + db;
        f->_paramsConfig.User_Name = "SYSDBA";
        f->_paramsConfig.Password = pw;
        f->_paramsConfig.ClientLib = lib;
        f->setParamsConfig();
        return f;
    };
    const std::string svc = shq(host + ":service_mgr");
    using clock = std::chrono::steady_clock;
    auto since = [](clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
    };
    std::vector<double> hb, gb, hr, gr, cb, cr;
    std::size_t lines = 0;
    const std::string fh = dir + "h.fbk", fg = dir + "g.fbk", fc = dir + "c.fbk";
    auto helperBackup = [&] {
        std::filesystem::remove(fh);
        vordex::TFDScripts::LineList out;
        const auto t0 = clock::now();
        helper(base)->execBackup(fh, false, &out);
        lines = out.lines.size();
        return since(t0);
    };
    auto gbakBackup = [&] {
        std::filesystem::remove(fg);
        const auto t0 = clock::now();
        gbak("-b -v -se " + svc + " " + shq(base) + " " + shq(fg));
        return since(t0);
    };
    auto helperRestore = [&] {
        vordex::TFDScripts::LineList out;
        const auto t0 = clock::now();
        helper(dir + "RH.FDB")->execRestore(fh, false, &out);
        return since(t0);
    };
    auto gbakRestore = [&] {
        const auto t0 = clock::now();
        gbak("-rep -use_all_space -page 8192 -v -se " + svc + " " + shq(fg) + " " +
             shq(dir + "RG.FDB"));
        return since(t0);
    };
    auto cliBackup = [&] {
        std::filesystem::remove(fc);
        const auto t0 = clock::now();
        cli({"backup", fc, "--dir", dir});
        return since(t0);
    };
    // The old base that each restore keeps is removed after the clock stops.
    auto cliRestore = [&] {
        const auto t0 = clock::now();
        cli({"restore", fc, "--dir", dir});
        const double ms = since(t0);
        for (const auto& e : std::filesystem::directory_iterator(dir + "ARQ" + year))
            if (e.path().filename().string().find(".antes-") != std::string::npos)
                std::filesystem::remove(e.path());
        return ms;
    };
    // Warm-up: the base's pages in the server's cache, every restore target there.
    helperBackup();
    gbakBackup();
    cliBackup();
    helperRestore();
    gbakRestore();
    cliRestore();
    for (int i = 0; i < rounds; ++i) {
        // A turning order, so that drift and caches hit all alike.
        std::vector<std::pair<std::vector<double>*, std::function<double()>>> backups{
            {&hb, helperBackup}, {&gb, gbakBackup}, {&cb, cliBackup}};
        std::vector<std::pair<std::vector<double>*, std::function<double()>>> restores{
            {&hr, helperRestore}, {&gr, gbakRestore}, {&cr, cliRestore}};
        std::rotate(backups.begin(), backups.begin() + i % 3, backups.end());
        std::rotate(restores.begin(), restores.begin() + i % 3, restores.end());
        for (auto& [times, run] : backups)
            times->push_back(run());
        for (auto& [times, run] : restores)
            times->push_back(run());
    }
    std::printf("rounds %d; helper backup progress lines %zu\n", rounds, lines);
    std::printf("backup   helper median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal <= "
                "1.10)\n",
                median(hb), median(gb), median(hb) / median(gb));
    std::printf("restore  helper median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal <= "
                "1.10)\n",
                median(hr), median(gr), median(hr) / median(gr));
    std::printf("backup   vordex-cli median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal "
                "<= 1.10)\n",
                median(cb), median(gb), median(cb) / median(gb));
    std::printf("restore  vordex-cli median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal "
                "<= 1.10)\n",
                median(cr), median(gr), median(cr) / median(gr));
    std::printf("load average %.2f\n", bench::loadAverage());
    std::filesystem::remove_all(dir);
    return 0;
}
