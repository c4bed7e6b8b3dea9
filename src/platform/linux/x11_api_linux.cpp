/*
 * Fills one table of function pointers from two shared libraries on the first call of X() and
 * returns that same table afterwards.
 */
#include "platform/linux/x11_api_linux.hpp"

#include "platform/platform.hpp"

namespace varnix::platform::x11 {

const Api& X() {
  static const Api api = [] {
    Api a;
    bool ok = true;
    void* library = loadLibrary("libX11.so.6");
#define VARNIX_X11_BIND(name)                                                   \
  a.name = reinterpret_cast<decltype(a.name)>(librarySymbol(library, #name)); \
  ok = ok && a.name != nullptr;
    VARNIX_XLIB_FUNCTIONS(VARNIX_X11_BIND)
    a.xlib = ok;
    // Reset, so that a name missing from libX11 does not also mark XRandR as absent.
    ok = true;
    library = loadLibrary("libXrandr.so.2");
    VARNIX_XRANDR_FUNCTIONS(VARNIX_X11_BIND)
#undef VARNIX_X11_BIND
    a.xrandr = ok;
    return a;
  }();
  return api;
}

}  // namespace varnix::platform::x11
