/*
 * Opens libraries through dlopen, binding every symbol at load and keeping them local, and finds
 * entry points through dlsym.
 */
#include "db/fb/dynlib.h"

#include <dlfcn.h>

namespace vordex::fb {

void* openLibrary(const std::string& path, std::string& error) {
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        const char* e = dlerror();
        error = e ? e : "unknown error";
    }
    return lib;
}

void* librarySymbol(void* library, const char* name) {
    return dlsym(library, name);
}

} // namespace vordex::fb
