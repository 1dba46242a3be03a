// A Windows private-profile (INI) file, read and written the way the Windows
// private-profile functions do, so that the ERP sees exactly what it expects.
// Names and values are UTF-8 in memory; the file keeps its own encoding on disk.
//
// Rules (those of the Windows functions, as Wine observes them):
// - section and key names compare without regard to ASCII case; the names a
//   caller passes are trimmed of spaces and tabs first;
// - a header runs from a line's "[" (after leading blanks) to the last "]" on
//   that line, its name trimmed of spaces and tabs ("[ Pad ]" is "Pad"); a line
//   with no "]" is no header; keys before the first header belong to the
//   section named "";
// - a key line holds "="; the name and value around the first "=" are trimmed
//   of spaces and tabs (a non-breaking space is no blank); a line without "="
//   is no key for a read, but a write of its name fills that line in; a line
//   starting with ";" is a comment;
// - unlike the Windows functions, a write of a key that no read could find
//   again is refused: a name starting with ";" (a comment), a name holding
//   "=" (the name ends at the first), a name starting with "[" in a line
//   holding "]" (a header);
// - a NUL ends what its line holds (in a header, the name);
// - a missing key gives the default less its trailing spaces, then as a value:
//   less one pair of matching quotes, cut to 2047 characters;
// - the first section of a name, and the first key in it, win;
// - on read, one pair of matching quotes ('' or "") around the value is removed
//   and the value is cut to 2047 characters (UTF-16 units, as Windows counts);
// - a write of the value already stored changes nothing (no new file either);
//   any other write replaces the key's line in place (keeping the key's
//   spelling) or
//   inserts it after the last non-blank line of the first section of its name;
//   a new section goes at the end of the file. Every other line stays byte for
//   byte as it was, its line ending included; written lines end with CR LF;
// - the file is created on the first write, never its folder; every write goes
//   to disk at once and atomically (temporary file renamed over the original),
//   in turn with the other writes of this program to the same folder, so that
//   none is lost;
// - encoding: Windows-1252 without a byte-order mark; a UTF-8 or UTF-16 (LE/BE)
//   byte-order mark is kept with its encoding. Characters that Windows-1252
//   lacks are written as "?". Any line ending (CR LF, LF, CR) is read.
// - file names are found without regard to case; a new file whose name is a
//   case variant of "ZOLT.INI" is created as "ZOLT.INI", any other under the
//   name given.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vordex {

// The settings file that the system's programs share (in the program's folder,
// and a per-user copy where getPastaIni says), found in any letter case.
inline constexpr const char* kSettingsFileName = "ZOLT.INI";

namespace inifile {
class Parsed; // a file parsed for reads (the engine's own)
}

class IniFile {
public:
    // `path` is the full file name; an existing file whose name differs only in
    // letter case is used instead.
    explicit IniFile(std::string path);

    // The value, trimmed, with one pair of matching quotes removed; `def` when
    // the key is missing; "" when it is present and empty.
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& def) const;
    // Replaces the value in place or appends the key (and the section); writes
    // the file at once, atomically. Throws EIniFileException
    // ("Unable to write to <file>") when the file cannot be written, and
    // EArgumentException for a name or value holding a line break (or a NUL)
    // and for a key that no read could find again; nothing is written then.
    void writeString(const std::string& section, const std::string& key, const std::string& value);

    // True when a header of that name is present (for "": a key before the
    // first header).
    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    // Key names of a section, in file order (each name once, first spelling).
    std::vector<std::string> readSectionKeys(const std::string& section) const;
    // The keys of readSectionKeys, each with the value readString gives it.
    std::vector<std::pair<std::string, std::string>> readSection(const std::string& section) const;
    // Names of the sections that have a header, in file order (each name once,
    // first spelling).
    std::vector<std::string> readSections() const;
    // Removes a whole section (no error when it is missing).
    void eraseSection(const std::string& section);
    // Removes one key (no error when it is missing).
    void deleteKey(const std::string& section, const std::string& key);

    // What the file holds for its readers. They take a missing, unreadable,
    // empty or settingless file alike, as one without values (the defaults
    // apply); a program that must not run on defaults by mistake asks here.
    struct State {
        enum class Kind {
            Missing,
            Unreadable, // `reason`: the system's
            Empty,      // no bytes at all
            NoSettings, // bytes, but no header and no key (garbage, another kind of file)
            Settings,
        } kind;
        std::string reason;
    };
    State state() const;

    // The file actually used (the existing spelling when one was found).
    const std::string& fileName() const { return path_; }

    // Longest value that readString returns, in UTF-16 units.
    static constexpr std::size_t maxValueLength = 2047;

private:
    // Finds the existing spelling of the file (or the one a new file gets).
    void resolve() const;
    // The file parsed for a read: kept by the thread's IniReadScope, else
    // parsed now. Null when the file exists but cannot be read.
    std::shared_ptr<const inifile::Parsed> parsed() const;

    std::string requested_;
    mutable std::string path_;
};

// While one lives on a thread, IniFile's reads there parse each settings file
// once: the first read of an existing file keeps what it parsed, its sections
// and keys found by name at once, and the later reads of that file use it, so
// a command or a load that reads thousands of keys reads one state of the
// file, parsed once. A write through IniFile drops what was kept (the write
// itself always starts from the file on disk). Scopes nest: the outermost
// keeps. Windows: nothing is kept; every read asks the system's functions, as
// the ERP's programs do.
class IniReadScope {
public:
    IniReadScope();
    ~IniReadScope();
    IniReadScope(const IniReadScope&) = delete;
    IniReadScope& operator=(const IniReadScope&) = delete;

private:
    bool outermost_ = false;
};

} // namespace vordex
