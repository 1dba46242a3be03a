/*
 * Identifies what a file's header says it is (ELF or PE, word size, machine) and what this program
 * is, so that a library of the wrong kind can be told apart from one the loader refused for
 * another reason. binaryKindOf reads the file and sends it, by its leading magic bytes, to elfKind
 * or peKind. Both read fixed header fields through number, a bounds-checked integer reader.
 * programKind fills the same struct from compile-time macros, and describe writes either kind in
 * Portuguese.
 */
#include "db/fb/dynlib.h"

#include "platform/platform.h"

#include <cstdint>
#include <optional>

namespace vordex::fb {

namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;

struct MachineName {
    unsigned code;
    const char* name;
};

// e_machine values of the ELF header.
constexpr MachineName kElfMachines[] = {
    {3, "x86"},   {62, "x86-64"},   {40, "ARM"},       {183, "AArch64"},
    {8, "MIPS"},  {20, "PowerPC"},  {21, "PowerPC64"}, {243, "RISC-V"},
    {2, "SPARC"}, {43, "SPARC V9"}, {22, "S/390"},
};
// Machine values of the PE (COFF) header.
constexpr MachineName kPeMachines[] = {
    {0x14c, "x86"}, {0x8664, "x86-64"},  {0x1c0, "ARM"},
    {0x1c4, "ARM"}, {0xaa64, "AArch64"}, {0x200, "IA-64"},
};

// An unknown code is not an error: it becomes "máquina N" in decimal, so different unknown codes
// still give different names.
template <std::size_t N> std::string machineName(const MachineName (&table)[N], unsigned code) {
    for (const auto& m : table)
        if (m.code == code)
            return m.name;
    return "máquina " + std::to_string(code);
}

// Little- or big-endian number of `size` bytes at `at`; nullopt past the end.
std::optional<std::uint32_t> number(const std::string& b, std::size_t at, int size,
                                    bool bigEndian = false) {
    // A field past the end gives nullopt, so a truncated header leaves that field at its default
    // instead of being read out of bounds.
    if (at + size > b.size())
        return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        // Bytes are gathered most significant first: little-endian 34 12 at `at` gives 0x1234.
        const auto byte = static_cast<unsigned char>(b[at + (bigEndian ? i : size - 1 - i)]);
        v = (v << 8) | byte;
    }
    return v;
}

BinaryKind elfKind(const std::string& b) {
    BinaryKind k;
    k.format = BinaryKind::Format::Elf;
    if (b.size() > 5)
        k.bits = b[4] == 1 ? 32 : b[4] == 2 ? 64 : 0;
    // When byte 5 is 2, the machine field is read as big-endian.
    if (const auto m = number(b, 18, 2, b.size() > 5 && b[5] == 2))
        k.machine = machineName(kElfMachines, *m);
    return k;
}

BinaryKind peKind(const std::string& b) {
    const auto offset = number(b, 0x3c, 4);
    // The 4-byte value at 0x3c must point at a "PE\0\0" signature inside the file; otherwise the
    // MZ file gets a default kind with format None.
    if (!offset || *offset + 4 > b.size() || b.compare(*offset, 4, std::string("PE\0\0", 4)) != 0)
        return {};
    BinaryKind k;
    k.format = BinaryKind::Format::Pe;
    if (const auto m = number(b, *offset + 4, 2))
        k.machine = machineName(kPeMachines, *m);
    // The magic sits 24 bytes past the signature; 0x10b gives 32 bits, 0x20b gives 64, and
    // anything else gives 0.
    if (const auto magic = number(b, *offset + 24, 2))
        k.bits = *magic == kPe32Magic ? 32 : *magic == kPe32PlusMagic ? 64 : 0;
    return k;
}

} // namespace

std::optional<BinaryKind> binaryKindOf(const std::string& path) {
    const auto bytes = platform::readFile(path);
    if (!bytes)
        return std::nullopt;
    const std::string& b = *bytes;
    if (b.size() >= 4 && b.compare(0, 4,
                                   "\x7f"
                                   "ELF") == 0)
        return elfKind(b);
    if (b.size() >= 2 && b.compare(0, 2, "MZ") == 0)
        return peKind(b);
    // A readable file with neither magic, an empty one included, gives format None rather than
    // nullopt.
    return BinaryKind{};
}

BinaryKind programKind() {
    BinaryKind k;
#ifdef _WIN32
    k.format = BinaryKind::Format::Pe;
#else
    k.format = BinaryKind::Format::Elf;
#endif
    k.bits = static_cast<int>(sizeof(void*) * 8);
#if defined(__x86_64__) || defined(_M_X64)
    k.machine = "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
    k.machine = "x86";
#elif defined(__aarch64__) || defined(_M_ARM64)
    k.machine = "AArch64";
#elif defined(__arm__) || defined(_M_ARM)
    k.machine = "ARM";
#endif
    return k;
}

std::string describe(const BinaryKind& kind) {
    std::string text;
    switch (kind.format) {
    case BinaryKind::Format::None:
        return "nem ELF nem PE";
    case BinaryKind::Format::Elf:
        text = "ELF (Linux)";
        break;
    case BinaryKind::Format::Pe:
        text = "PE (Windows)";
        break;
    }
    // A zero word size and an empty machine are left out, so an ELF file of unknown class reads
    // just "ELF (Linux)".
    if (kind.bits)
        text += " de " + std::to_string(kind.bits) + " bits";
    if (!kind.machine.empty())
        text += ", " + kind.machine;
    return text;
}

} // namespace vordex::fb
