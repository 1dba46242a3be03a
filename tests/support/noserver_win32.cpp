// Linked into the server tests of the Windows build: no Windows Firebird
// client library can be had on the build machine, so every test of the
// program is skipped, with that reason.
#include <gtest/gtest.h>

namespace {

class NoServer : public testing::Environment {
public:
    void SetUp() override {
        GTEST_SKIP() << "Needs a Firebird server and a Windows client library (fbclient.dll); "
                        "none can be had in this Windows build.";
    }
};

const auto* const registered = testing::AddGlobalTestEnvironment(new NoServer);

} // namespace
