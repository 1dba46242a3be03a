// Loading a shared library at run time. One small file per system
// (dynlib_posix.cpp; a Win32 version uses LoadLibraryW / GetProcAddress), and
// what a library file's header says it is (dynlib.cpp).
#pragma once

#include <optional>
#include <string>

namespace vordex::fb {

// Opens a library; nullptr with `error` filled when it cannot. Never unloaded.
void* openLibrary(const std::string& path, std::string& error);
// Entry point of an open library, or nullptr.
void* librarySymbol(void* library, const char* name);

// The kind of binary a file holds, read from its header: ELF (e_ident and
// e_machine) or PE (the COFF Machine and the optional header's magic).
struct BinaryKind {
    enum class Format { None, Elf, Pe };
    Format format = Format::None; // None: neither (a text file, say)
    int bits = 0;                 // 32 or 64; 0 when unknown
    std::string machine;          // "x86-64", "x86", "AArch64", ...
    bool operator==(const BinaryKind&) const = default;
};

// nullopt when the file cannot be read.
std::optional<BinaryKind> binaryKindOf(const std::string& path);
// The kind of this program: the libraries it loads must be of the same.
BinaryKind programKind();
// "ELF (Linux) de 64 bits, x86-64", "PE (Windows) de 32 bits, x86".
std::string describe(const BinaryKind& kind);

} // namespace vordex::fb
