// The launcher's version, alone in its file: a build of the program with
// another version (the update tests' "next release") compiles this file with
// VARNIX_VERSION set and links it before the library's copy.
#include "core/settings_api.hpp"

#ifndef VARNIX_VERSION
#define VARNIX_VERSION "1.6.3"
#endif

namespace varnix {

const char kAppVersion[] = VARNIX_VERSION;

}  // namespace varnix
