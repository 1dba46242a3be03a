// Loading a shared library at run time. One small file per system
// (dynlib_posix.cpp; a Win32 version uses LoadLibraryW / GetProcAddress).
#pragma once

#include <string>

namespace vordex::fb {

// Opens a library; nullptr with `error` filled when it cannot. Never unloaded.
void* openLibrary(const std::string& path, std::string& error);
// Entry point of an open library, or nullptr.
void* librarySymbol(void* library, const char* name);

} // namespace vordex::fb
