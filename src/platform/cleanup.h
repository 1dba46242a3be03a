// Operating-system calls of the user-folder clean-up: deleting a folder below
// a base without ever following a link, writing the batch where no other user
// can change it, and starting the command interpreter on it (the listing with
// hidden/system marks is platform.h's listFolderEntries). Paths are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vordex::platform {

// How a folder named by `parts` below `base` is reached when no link is
// followed (`base` itself is opened as it is). A part "." or ".." or empty
// counts as a link: the walk must stay below `base`.
enum class Reach { Missing, Folder, ThroughLink, NotAFolder };
Reach reachBelow(const std::string& base, const std::vector<std::string>& parts);

// Deletes the folder named by `parts` below `base` with everything in it. Never
// follows a link: a link on the way refuses the deletion, a link inside is
// removed as a link and its target is left alone. POSIX: removed at once;
// Windows: the shell's delete to the recycle bin, without confirmation. True
// when the system reports success.
bool removeFolderBelow(const std::string& base, const std::vector<std::string>& parts);

// Whether a line of the clean-up batch can carry `path` so that the
// interpreter reads it exactly as written (no line break; Windows: every
// character in the ANSI code page, none replaced by a look-alike, and read
// back alike in the console's OEM code page, which cmd.exe reads with).
bool batchCanCarry(const std::string& path);
// The batch text as the file holds it (Windows: the ANSI code page).
std::optional<std::string> batchBytes(const std::string& text);

// True when no one but the folder's owner (an administrator or the running
// user) and administrators can create, replace or delete files in it, nor in
// any folder above it.
bool onlyOwnerCanWrite(const std::string& dir);
// A new folder only the running user can use (POSIX mode 0700), with a
// trailing separator; "" when none can be made.
std::string makePrivateTempDir();
// Removes an empty folder.
bool removeEmptyDir(const std::string& dir);
// Creates `path` new with `bytes`: fails when anything (file or link) is there.
bool createNewFile(const std::string& path, const std::string& bytes);

// Starts `interpreter` on `batchPath` in a new console (or session) without
// waiting for it; `shellOpen` asks for the shell's "open" verb instead
// (Windows only). No part of either path is ever read by a command line
// parser as anything but a file name (Windows: the shell's way is refused for
// a folder whose name holds a %VARIABLE% it would expand). True when it
// started.
bool startBatch(const std::string& interpreter, const std::string& batchPath, bool shellOpen);

// Short (8.3) form of a path, asked with a 260-character buffer; "" when the
// system cannot give it. POSIX: the path itself.
std::string shortPath(const std::string& path);

} // namespace vordex::platform
