// Times one backup and one restore of a base of about 20 MB through
// TFDScripts (execBackup/execRestore, verbose) against the same work done by
// the server's own tool, `gbak -se` through the services manager (verbose too),
// on the private server (eval "$(scripts/fbserver.sh start DIR)" first). Prints
// the medians and the ratio helper/gbak of each.
#include "db/connection.h"
#include "db/fdscripts.h"
#include "platform/platform.h"
#include "stats.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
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

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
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
    const std::string base = dir + "BASE.FDB";
    if (!vordex::platform::copyFileNoOverwrite(env("VORDEX_TEST_FB_DB_MODELO"), base))
        return 1;
    {
        vordex::TFDConnection c;
        c.setParams({"Database=" + host + ":" + base, "User_Name=SYSDBA", "Password=" + pw,
                     "CharacterSet=WIN1252"});
        c.setVendorLib(lib);
        c.execSQL("CREATE TABLE BIG (ID INTEGER NOT NULL PRIMARY KEY, S VARCHAR(200))");
        // Random text, so that record compression keeps the base at about 20 MB.
        c.execSQL(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 90000) DO BEGIN "
            "INSERT INTO BIG VALUES (:I, UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID()) "
            "|| UUID_TO_CHAR(GEN_UUID()) || UUID_TO_CHAR(GEN_UUID())); I = I + 1; END END");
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
    std::vector<double> hb, gb, hr, gr;
    std::size_t lines = 0;
    const std::string fh = dir + "h.fbk", fg = dir + "g.fbk";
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
    // Warm-up: the base's pages in the server's cache, both restore targets there.
    helperBackup();
    gbakBackup();
    helperRestore();
    gbakRestore();
    for (int i = 0; i < rounds; ++i) {
        // Alternating order, so that drift and caches hit both alike.
        if (i % 2 == 0) {
            hb.push_back(helperBackup());
            gb.push_back(gbakBackup());
            hr.push_back(helperRestore());
            gr.push_back(gbakRestore());
        } else {
            gb.push_back(gbakBackup());
            hb.push_back(helperBackup());
            gr.push_back(gbakRestore());
            hr.push_back(helperRestore());
        }
    }
    std::printf("rounds %d; helper backup progress lines %zu\n", rounds, lines);
    std::printf("backup   helper median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal <= "
                "1.10)\n",
                median(hb), median(gb), median(hb) / median(gb));
    std::printf("restore  helper median %8.1f ms   gbak -se median %8.1f ms   ratio %.3f (goal <= "
                "1.10)\n",
                median(hr), median(gr), median(hr) / median(gr));
    std::filesystem::remove_all(dir);
    return 0;
}
