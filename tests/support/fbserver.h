// The private Firebird server that the test command starts (scripts/fbserver.sh):
// its address, passwords and bases reach the tests through VORDEX_TEST_FB_*
// variables.
#pragma once

#include "platform/platform.h"

#ifdef _WIN32
// Winsock before windows.h, for the tests that use both.
#include <winsock2.h>
// (after it)
#include <windows.h>

#include "platform/win32text.h"
#endif

#include <string>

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

inline const FbServer& fbServer() {
    static const FbServer s = [] {
        FbServer s;
        auto need = [&s](const char* name) {
            auto v = platform::getEnv(name);
            if (!v || v->empty()) {
                s.missing += std::string(" ") + name;
                return std::string();
            }
            return *v;
        };
        s.host = need("VORDEX_TEST_FB_HOST");
        s.host2 = need("VORDEX_TEST_FB_HOST2");
        s.port = need("VORDEX_TEST_FB_PORT");
        s.root = need("VORDEX_TEST_FB_ROOT");
        s.lock = need("VORDEX_TEST_FB_LOCK");
        s.adminPassword = need("VORDEX_TEST_FB_ADMIN_PASSWORD");
        s.client = need("VORDEX_TEST_FB_CLIENT");
        s.dataDb = need("VORDEX_TEST_FB_DB_DADOS");
        s.tabdefDb = need("VORDEX_TEST_FB_DB_TABDEF");
        s.localDb = need("VORDEX_TEST_FB_DB_LOCAL");
        s.modelDb = need("VORDEX_TEST_FB_DB_MODELO");
        return s;
    }();
    return s;
}

} // namespace vordex::test
