/*
 * Opens shared libraries at run time and finds their symbols; a null library yields null symbols.
 */
#include <dlfcn.h>

#include "platform/platform.hpp"

namespace varnix::platform {

void* loadLibrary(const char* name) { return ::dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* librarySymbol(void* library, const char* name) { return library ? ::dlsym(library, name) : nullptr; }

}  // namespace varnix::platform
