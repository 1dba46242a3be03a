// The private Firebird server that the test command starts (scripts/fbserver.sh):
// its address, passwords and bases reach the tests through VORDEX_TEST_FB_*
// variables.
#pragma once

#include "platform/platform.h"

#include <string>

namespace vordex::test {

struct FbServer {
    std::string host, host2, port, root, lock, adminPassword, client;
    std::string dataDb, tabdefDb, localDb, modelDb;
    std::string missing; // names of the variables that are not set
    // "host/port:path" on this server.
    std::string tcp(const std::string& path) const { return host + "/" + port + ":" + path; }
};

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
