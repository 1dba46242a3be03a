/*
 * Gives tests a temporary folder with a random name that is deleted with everything in it when the
 * object dies, plus whole-file binary read and write helpers. Every path goes through the UTF-8
 * conversions below, so non-ASCII names reach the file system intact. Probes report Wine quirks so
 * that tests can skip. A message-box recorder is installed as the global service for the lifetime
 * of a MessageBoxCapture.
 */
#include "support/tempdir.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vordex::test {

namespace {
// The bytes pass through u8string so they are read as UTF-8, not in the narrow locale encoding.
std::filesystem::path fsPath(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8Path(const std::filesystem::path& p) {
    const std::u8string u = p.u8string();
    return std::string(u.begin(), u.end());
}
} // namespace

TempDir::TempDir() {
    // A new folder of a random name under the system's temporary folder.
    std::random_device random;
    const auto base = std::filesystem::temp_directory_path();
    // create_directory returns false when the name already exists, so a clash just tries a new
    // name; path_ stays empty until one succeeds, for up to 100 tries.
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
        char name[32];
        std::snprintf(name, sizeof name, "vordex-test-%08x%08x", random(), random());
        std::error_code ec;
        if (std::filesystem::create_directory(base / name, ec))
            path_ = utf8Path(base / name) + char(std::filesystem::path::preferred_separator);
    }
    if (path_.empty())
        throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // Every failure lands in ec, so the destructor never throws.
    std::error_code ec;
    // Give back write rights first so that read-only fixtures can be removed.
    for (auto& e : std::filesystem::recursive_directory_iterator(fsPath(path_), ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(fsPath(path_), ec);
}

std::string TempDir::file(const std::string& name) const {
    std::string native = name;
    for (char& c : native)
        if (c == '/')
            c = char(std::filesystem::path::preferred_separator);
    return path_ + native;
}

void writeBytes(const std::string& path, const std::string& bytes) {
    // trunc replaces any earlier content; a failure to open or write throws.
    std::ofstream out(fsPath(path), std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string readBytes(const std::string& path) {
    std::ifstream in(fsPath(path), std::ios::binary);
    std::ostringstream ss;
    // A missing or unreadable file gives an empty string, not an error.
    ss << in.rdbuf();
    return ss.str();
}

bool underWine() {
#ifdef _WIN32
    const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    // Only Wine's ntdll exports wine_get_version.
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

bool readOnlyFilesWritable() {
#ifdef _WIN32
    TempDir dir;
    const std::wstring path = std::filesystem::path(dir.file("ro.txt")).wstring();
    writeBytes(dir.file("ro.txt"), "x");
    if (!::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY))
        return false;
    // Opening for write succeeds only if the read-only mark is ignored; the attribute is then
    // cleared so the folder can be removed.
    const HANDLE h = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool writable = h != INVALID_HANDLE_VALUE;
    if (writable)
        ::CloseHandle(h);
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return writable;
#else
    return false;
#endif
}

bool recycleBinIsShared() {
    return underWine() && !std::getenv("XDG_DATA_HOME");
}

MsgResult RecordingMessageBoxes::show(const MessageRequest& request) {
    shown.push_back(request);
    // Queued answers go out first in, first out, one per box shown.
    if (!answers.empty()) {
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    return request.defaultButton;
}

MessageBoxCapture::MessageBoxCapture() : boxes_(std::make_shared<RecordingMessageBoxes>()) {
    setMessageBoxService(boxes_);
}

MessageBoxCapture::~MessageBoxCapture() {
    setMessageBoxService(nullptr);
}

} // namespace vordex::test
