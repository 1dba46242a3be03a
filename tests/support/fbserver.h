// The private Firebird servers that the test command starts (scripts/fbserver.sh,
// scripts/testservers.sh): their addresses, passwords and bases reach the tests
// through VORDEX_TEST_FB_* variables (Firebird 3) and VORDEX_TEST_FB4_*
// (Firebird 4), and those of the pair apart, for the tests that hand a server
// a broken backup, through VORDEX_TEST_FBAPART_* and VORDEX_TEST_FB4APART_*.
#pragma once

#include "platform/platform.h"

#ifdef _WIN32
// Winsock before windows.h, for the tests that use both.
#include <winsock2.h>
// (after it)
#include <windows.h>

#include "platform/win32text.h"
#endif

#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vordex::test {

struct FbServer {
    std::string host, host2, port, root, lock, adminPassword, client;
    std::string dataDb, tabdefDb, localDb, modelDb;
    std::string missing; // names of the variables that are not set
    // "host/port:path" on this server.
    std::string tcp(const std::string& path) const { return host + "/" + port + ":" + path; }
};

// The server's name for a file of this system: the same path, except for a
// Windows test program under Wine, whose drives are folders of the (Linux)
// server's system.
inline std::string serverPath(const std::string& path) {
#ifdef _WIN32
    if (path.size() < 2 || path[1] != ':')
        return path;
    using ToUnix = char*(__cdecl*)(const wchar_t*);
    static const auto toUnix = reinterpret_cast<ToUnix>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix)
        return path;
    char* unixPath = toUnix(platform::win32::wide(path).c_str());
    if (!unixPath)
        return path;
    std::string out(unixPath);
    ::HeapFree(::GetProcessHeap(), 0, unixPath);
    // Wine names drive C: through its link "dosdevices/c:"; the colon would
    // end the server's name in a connection text, the folder it links to not.
    const std::string link = "/dosdevices/c:/";
    if (const auto at = out.find(link); at != std::string::npos)
        out.replace(at, link.size(), "/drive_c/");
    return out;
#else
    return path;
#endif
}

// A server version the tests run against, and what the tool must make of it.
struct FbVersion {
    std::string prefix;        // of its variables: "VORDEX_TEST_FB_"
    std::string apartPrefix;   // of the server of its version kept apart
    std::string name;          // for test names: "Fb3"
    int major;                 // FBSERVER_VERSION of scripts/fbserver.sh
    std::string serverVersion; // as the services report it
    std::string desc, acronym; // the tool's names of the server and of its bases
    std::string ods;           // on-disk structure of the bases it makes
    std::string authServer;    // its login method as Debian ships it (AuthServer)
    bool newerThanClient;      // than the tests' client, Debian 12's Firebird 3
};

inline std::ostream& operator<<(std::ostream& os, const FbVersion& v) {
    return os << v.name;
}

// Firebird 3 (Debian 12's) and Firebird 4 (Debian 13's, from a chroot).
inline const std::vector<FbVersion>& fbVersions() {
    static const std::vector<FbVersion> v = {
        {"VORDEX_TEST_FB_", "VORDEX_TEST_FBAPART_", "Fb3", 3, "LI-V3.0.11.33637 Firebird 3.0",
         "FireBird 3.0", "FB30", "12.0", "Srp", false},
        {"VORDEX_TEST_FB4_", "VORDEX_TEST_FB4APART_", "Fb4", 4, "LI-V4.0.5.3140 Firebird 4.0",
         "FireBird 4.0", "FB40", "13.0", "Srp256", true},
    };
    return v;
}

// The test value's name, for INSTANTIATE_TEST_SUITE_P.
struct FbVersionName {
    template <class P> std::string operator()(const P& info) const { return info.param.name; }
};

// The server whose variables start with `prefix`.
inline const FbServer& fbServer(const std::string& prefix = "VORDEX_TEST_FB_") {
    static std::mutex mutex;
    static std::map<std::string, FbServer> servers; // never erased: references stay valid
    const std::lock_guard lock(mutex);
    const auto found = servers.find(prefix);
    if (found != servers.end())
        return found->second;
    FbServer s;
    auto need = [&s, &prefix](const char* suffix) {
        const std::string name = prefix + suffix;
        auto v = platform::getEnv(name);
        if (!v || v->empty()) {
            s.missing += " " + name;
            return std::string();
        }
        return *v;
    };
    s.host = need("HOST");
    s.host2 = need("HOST2");
    s.port = need("PORT");
    s.root = need("ROOT");
    s.lock = need("LOCK");
    s.adminPassword = need("ADMIN_PASSWORD");
    s.client = need("CLIENT");
    s.dataDb = need("DB_DADOS");
    s.tabdefDb = need("DB_TABDEF");
    s.localDb = need("DB_LOCAL");
    s.modelDb = need("DB_MODELO");
    return servers.emplace(prefix, s).first->second;
}

inline const FbServer& fbServer(const FbVersion& v) {
    return fbServer(v.prefix);
}

// The server of version `v` for the tests that hand it a broken backup: the
// server then closes a descriptor twice, which can take another attachment's
// file with it (scripts/testservers.sh). Those tests run one at a time on it
// (the resource lock of vordex_add_test's APART).
inline const FbServer& fbServerApart(const FbVersion& v) {
    return fbServer(v.apartPrefix);
}

} // namespace vordex::test
