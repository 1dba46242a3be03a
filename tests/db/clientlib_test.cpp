// Loading the client library: a file that is missing, that is no library, or
// that is a library but no Firebird client, each ends in the "Cannot load
// vendor library ... architecture" error, naming the file.
#include "db/fb/client.h"
#include "errors/exceptions.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace vordex;

namespace {

// A library of the system that every machine has, and that is no client.
#ifdef _WIN32
const char* const kSystemLibrary = "kernel32.dll";
const char* const kClientName = "fbclient.dll";
#else
const char* const kSystemLibrary = "libc.so.6";
const char* const kClientName = "libfbclient.so.2";
#endif

std::string loadError(const std::string& path) {
    try {
        fb::loadClient(path);
    } catch (const EFDException& e) {
        return e.what();
    }
    return "<loaded>";
}

void expectVendorError(const std::string& path, const std::string& reason) {
    const std::string text = loadError(path);
    EXPECT_EQ(text.rfind("Cannot load vendor library [" + path + "]. ", 0), 0u) << text;
    EXPECT_NE(text.find("architecture"), std::string::npos) << text;
    EXPECT_NE(text.find(reason), std::string::npos) << text;
}

} // namespace

TEST(ClientLibraryLoad, MissingFileIsTheVendorLibraryError) {
    test::TempDir dir;
    expectVendorError(dir.file(kClientName), "");
}

TEST(ClientLibraryLoad, FileThatIsNoLibraryIsTheVendorLibraryError) {
    test::TempDir dir;
    test::writeBytes(dir.file(kClientName), "this is no library");
    expectVendorError(dir.file(kClientName), "");
}

TEST(ClientLibraryLoad, SystemLibraryIsNoFirebirdClient) {
    expectVendorError(kSystemLibrary, "not a Firebird client");
}
