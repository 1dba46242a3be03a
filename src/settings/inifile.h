// A Windows private-profile (INI) file, read and written the way the Windows
// private-profile functions do, so that the ERP sees exactly what it expects.
// Names and values are UTF-8 in memory; the file keeps its own encoding on disk.
#pragma once

#include <string>
#include <vector>

namespace vordex {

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
    // EArgumentException for a name or value holding a line break.
    void writeString(const std::string& section, const std::string& key, const std::string& value);

    bool sectionExists(const std::string& section) const;
    bool valueExists(const std::string& section, const std::string& key) const;
    // Key names of a section, in file order.
    std::vector<std::string> readSectionKeys(const std::string& section) const;
    // Removes a whole section (no error when it is missing).
    void eraseSection(const std::string& section);
    // Removes one key (no error when it is missing).
    void deleteKey(const std::string& section, const std::string& key);

    // The file actually used (the existing spelling when one was found).
    const std::string& fileName() const { return path_; }

private:
    std::string path_;
};

} // namespace vordex
