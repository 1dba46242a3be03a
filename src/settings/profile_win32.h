// The Windows private-profile functions for one file, in UTF-8 (Windows builds
// only). Each call opens the file, does its work and lets go of it: the
// profile cache of the system is flushed after every call, so that a change
// made by another program is seen by the next read.
#pragma once

#include <string>
#include <vector>

namespace vordex::winprofile {

// GetPrivateProfileStringW into a buffer of 2048 characters.
std::string readString(const std::string& path, const std::string& section, const std::string& key,
                       const std::string& def);
// WritePrivateProfileStringW; false when the system refuses the write.
bool writeString(const std::string& path, const std::string& section, const std::string& key,
                 const std::string& value);
// Key names of a section, as the system lists them (nothing when missing).
std::vector<std::string> sectionKeys(const std::string& path, const std::string& section);
// Section names of the file, as the system lists them.
std::vector<std::string> sectionNames(const std::string& path);
// Removes a section or a key; false when the system refuses the write.
bool eraseSection(const std::string& path, const std::string& section);
bool deleteKey(const std::string& path, const std::string& section, const std::string& key);

} // namespace vordex::winprofile
