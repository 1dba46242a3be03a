// Loading the client library: a file that is missing, that is no library, that
// is a library of another system or architecture, or that is a library but no
// Firebird client, each ends in the "Cannot load vendor library ...
// architecture" error with a Portuguese reason naming the file; the diagnosis's
// library step names the same cause with its code. Real files: the system's own
// library, and headers of other kinds written here.
#include "db/fb/client.h"
#include "db/fb/dynlib.h"
#include "diagnosis/settings.h"
#include "errors/exceptions.h"
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <optional>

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

// A library built with the tests, beside the test program: it loads, and is
// no client.
std::string notClientLibrary() {
    return platform::programDir() + VORDEX_NOT_CLIENT;
}

void put16(std::string& b, std::size_t at, unsigned v, bool bigEndian = false) {
    b[at + (bigEndian ? 1 : 0)] = static_cast<char>(v & 0xff);
    b[at + (bigEndian ? 0 : 1)] = static_cast<char>((v >> 8) & 0xff);
}

// The first 64 bytes of an ELF shared object: class (1: 32 bits, 2: 64),
// byte order (1: little, 2: big endian), e_machine.
std::string elfHeader(int elfClass, int byteOrder, unsigned machine) {
    std::string b(64, '\0');
    b.replace(0, 4,
              "\x7f"
              "ELF");
    b[4] = static_cast<char>(elfClass);
    b[5] = static_cast<char>(byteOrder);
    b[6] = 1;
    put16(b, 16, 3, byteOrder == 2); // ET_DYN
    put16(b, 18, machine, byteOrder == 2);
    return b;
}

// "MZ", e_lfanew at 0x3c, "PE\0\0", the COFF Machine and the optional
// header's magic (0x10b: 32 bits, 0x20b: 64).
std::string peHeader(unsigned machine, unsigned magic) {
    std::string b(0x40 + 24 + 2 + 64, '\0');
    b.replace(0, 2, "MZ");
    b[0x3c] = 0x40;
    b.replace(0x40, 4, std::string("PE\0\0", 4));
    put16(b, 0x44, machine);
    put16(b, 0x40 + 24, magic);
    return b;
}

struct LoadResult {
    std::optional<fb::LoadFailure> failure;
    std::string text, reason;
};

LoadResult load(const std::string& path) {
    try {
        fb::loadClient(path);
    } catch (const fb::ClientLoadError& e) {
        return {e.failure(), e.what(), e.reason()};
    }
    return {std::nullopt, "<loaded>", ""};
}

TEST(BinaryKind, ReadFromTheHeader) {
    using F = fb::BinaryKind::Format;
    struct Case {
        const char* name;
        std::string bytes;
        fb::BinaryKind kind;
        std::string described;
    } cases[] = {
        {"elf64 x86-64",
         elfHeader(2, 1, 62),
         {F::Elf, 64, "x86-64"},
         "ELF (Linux) de 64 bits, x86-64"},
        {"elf32 x86", elfHeader(1, 1, 3), {F::Elf, 32, "x86"}, "ELF (Linux) de 32 bits, x86"},
        {"elf64 aarch64",
         elfHeader(2, 1, 183),
         {F::Elf, 64, "AArch64"},
         "ELF (Linux) de 64 bits, AArch64"},
        {"elf32 big-endian powerpc",
         elfHeader(1, 2, 20),
         {F::Elf, 32, "PowerPC"},
         "ELF (Linux) de 32 bits, PowerPC"},
        {"elf of an unnamed machine",
         elfHeader(2, 1, 9999),
         {F::Elf, 64, "máquina 9999"},
         "ELF (Linux) de 64 bits, máquina 9999"},
        {"elf cut after its magic",
         "\x7f"
         "ELF",
         {F::Elf, 0, ""},
         "ELF (Linux)"},
        {"pe32 x86", peHeader(0x14c, 0x10b), {F::Pe, 32, "x86"}, "PE (Windows) de 32 bits, x86"},
        {"pe32+ x86-64",
         peHeader(0x8664, 0x20b),
         {F::Pe, 64, "x86-64"},
         "PE (Windows) de 64 bits, x86-64"},
        {"pe32+ aarch64",
         peHeader(0xaa64, 0x20b),
         {F::Pe, 64, "AArch64"},
         "PE (Windows) de 64 bits, AArch64"},
        {"mz without pe", std::string("MZ") + std::string(100, '\0'), {}, ""},
        {"pe offset past the end",
         std::string("MZ") + std::string(0x3a, '\0') + "\xff\xff\x00\x00",
         {},
         ""},
        {"text", "[ZOLT]\r\nAno=2024\r\n", {}, "nem ELF nem PE"},
        {"empty", "", {}, ""},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::writeBytes(dir.file("lib"), c.bytes);
        const auto kind = fb::binaryKindOf(dir.file("lib"));
        ASSERT_TRUE(kind);
        EXPECT_EQ(kind->format, c.kind.format);
        EXPECT_EQ(kind->bits, c.kind.bits);
        EXPECT_EQ(kind->machine, c.kind.machine);
        if (!c.described.empty()) {
            EXPECT_EQ(fb::describe(*kind), c.described);
        }
    }
    EXPECT_FALSE(fb::binaryKindOf(dir.file("missing")));
}

// Library files that are not this program's kind: another bit width, another
// machine, another system's format.
std::vector<std::pair<const char*, std::string>> foreignLibraries() {
    const fb::BinaryKind program = fb::programKind();
    std::vector<std::pair<const char*, std::string>> r = {
        {"elf32 x86", elfHeader(1, 1, 3)},
        {"elf64 of another machine", elfHeader(2, 1, program.machine == "AArch64" ? 62 : 183)},
        {"pe32 x86", peHeader(0x14c, 0x10b)},
    };
    for (const auto& [name, bytes] : r) {
        test::TempDir dir;
        test::writeBytes(dir.file("h"), bytes);
        EXPECT_NE(*fb::binaryKindOf(dir.file("h")), program) << name << " is the program's kind";
    }
    return r;
}

TEST(ClientLibraryLoad, EachFailureIsTheVendorLibraryErrorWithItsCause) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        std::optional<std::string> bytes; // written to path when given
        fb::LoadFailure failure;
        std::string reason; // part of the Portuguese reason
    };
    std::vector<Case> cases = {
        {"missing", dir.file(kClientName), std::nullopt, fb::LoadFailure::Missing, "não existe"},
        {"text file", dir.file("texto " + std::string(kClientName)), "this is no library",
         fb::LoadFailure::NotFirebird, "não é uma biblioteca (nem ELF nem PE)"},
        {"system library", kSystemLibrary, std::nullopt, fb::LoadFailure::NotFirebird,
         "não é uma biblioteca cliente do Firebird: falta a função isc_attach_database"},
        {"library built here", notClientLibrary(), std::nullopt, fb::LoadFailure::NotFirebird,
         "não é uma biblioteca cliente do Firebird: falta a função isc_attach_database"},
    };
    for (const auto& [name, bytes] : foreignLibraries())
        cases.push_back({name, dir.file(std::string(name) + ".lib"), bytes,
                         fb::LoadFailure::WrongArch,
                         "e este programa é " + fb::describe(fb::programKind())});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            test::writeBytes(c.path, *c.bytes);
        const LoadResult r = load(c.path);
        ASSERT_TRUE(r.failure) << r.text;
        EXPECT_EQ(*r.failure, c.failure) << r.text;
        EXPECT_EQ(r.text.rfind("Cannot load vendor library [" + c.path + "]. ", 0), 0u) << r.text;
        EXPECT_NE(r.text.find("architecture"), std::string::npos) << r.text;
        EXPECT_EQ(r.reason.rfind("O arquivo " + c.path + " ", 0), 0u) << r.reason;
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
}

// The diagnosis's library step: the cause, its code and the loader's text.
TEST(ClientLibraryDiagnosis, NamesTheCauseWithItsCode) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string dll;
        std::optional<std::string> bytes;
        std::string code;
        std::string cause;
        bool evidence;
    };
    std::vector<Case> cases = {
        {"missing", dir.file("sem cliente.dll"), std::nullopt, "library_missing",
         dir.file("sem cliente.dll"), false},
        {"gds32", dir.file("GDS32.DLL"), "x", "library_gds32", "gds32.dll", false},
        {"text file", dir.file("texto.dll"), "[ZOLT]\r\n", "library_not_firebird",
         "O arquivo " + dir.file("texto.dll") + " não é uma biblioteca", true},
        {"library built here", notClientLibrary(), std::nullopt, "library_not_firebird",
         "O arquivo " + notClientLibrary() + " não é uma biblioteca cliente do Firebird", true},
    };
    for (const auto& [name, bytes] : foreignLibraries())
        cases.push_back({name, dir.file(std::string(name) + ".dll"), bytes, "library_wrong_arch",
                         "O arquivo " + dir.file(std::string(name) + ".dll") + " é uma biblioteca ",
                         true});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.bytes)
            test::writeBytes(c.dll, *c.bytes);
        station::StationFields f;
        f.edCaminhoDLL = c.dll;
        diagnosis::Settings s;
        s.ok = true;
        s.effective = dir.file("ZOLT.INI");
        s.fields = f;
        diagnosis::Options o;
        o.bases = {conntest::Base::Dados};
        const auto r = diagnosis::run(s, o);
        ASSERT_EQ(r.size(), 1u);
        ASSERT_EQ(r[0].steps.size(), 2u);
        const diagnosis::Step& p = r[0].steps[1];
        EXPECT_EQ(p.id, "biblioteca");
        EXPECT_EQ(p.state, diagnosis::Step::State::Failed);
        EXPECT_EQ(p.code, c.code);
        EXPECT_NE(p.cause.find(c.cause), std::string::npos) << p.cause;
        EXPECT_EQ(!p.evidence.empty(), c.evidence) << p.evidence;
    }
}

} // namespace
