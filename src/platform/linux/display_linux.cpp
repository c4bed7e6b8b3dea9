// The screen size under X11: the primary output, else the first active one,
// else the whole screen.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_connection_linux.hpp"
#include "platform/linux/x11_api_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

// Gives an empty ScreenSize when there is no X connection.
ScreenSize screenSize() {
  x11::Connection connection;
  if (!connection.ok()) return {};
  Display* dpy = connection.dpy();
  // The whole screen spans all monitors, for instance 3840x1080 for two of 1920x1080 side by side.
  // It stays the answer when RandR is missing or yields no active output.
  ScreenSize size{DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};
  int eventBase = 0, errorBase = 0;
  if (x11::X().xrandr && x11::X().XRRQueryExtension(dpy, &eventBase, &errorBase)) {
    Window root = DefaultRootWindow(dpy);
    if (XRRScreenResources* res = x11::X().XRRGetScreenResourcesCurrent(dpy, root)) {
      RROutput primary = x11::X().XRRGetOutputPrimary(dpy, root);
      for (int i = 0; i < res->noutput; ++i) {
        // A primary of 0 means that none is set, and then every output is a candidate.
        if (primary != 0 && res->outputs[i] != primary) continue;
        XRROutputInfo* out = x11::X().XRRGetOutputInfo(dpy, res, res->outputs[i]);
        // An output without a CRTC shows no picture and has no size to read.
        const bool active = out && out->crtc;
        if (active) {
          if (XRRCrtcInfo* crtc = x11::X().XRRGetCrtcInfo(dpy, res, out->crtc)) {
            size = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
            x11::X().XRRFreeCrtcInfo(crtc);
          }
        }
        if (out) x11::X().XRRFreeOutputInfo(out);
        // Leaves the loop only after the output info has been freed.
        if (active) break;
      }
      x11::X().XRRFreeScreenResources(res);
    }
  }
  return size;
}

}  // namespace varnix::platform
