// The screen size under X11: the primary output, else the first active one,
// else the whole screen.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_connection_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

ScreenSize screenSize() {
  x11::Connection connection;
  if (!connection.ok()) return {};
  Display* dpy = connection.dpy();
  ScreenSize size{DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};
  int eventBase = 0, errorBase = 0;
  if (XRRQueryExtension(dpy, &eventBase, &errorBase)) {
    Window root = DefaultRootWindow(dpy);
    if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(dpy, root)) {
      RROutput primary = XRRGetOutputPrimary(dpy, root);
      for (int i = 0; i < res->noutput; ++i) {
        if (primary != 0 && res->outputs[i] != primary) continue;
        XRROutputInfo* out = XRRGetOutputInfo(dpy, res, res->outputs[i]);
        const bool active = out && out->crtc;
        if (active) {
          if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(dpy, res, out->crtc)) {
            size = {static_cast<int>(crtc->width), static_cast<int>(crtc->height)};
            XRRFreeCrtcInfo(crtc);
          }
        }
        if (out) XRRFreeOutputInfo(out);
        if (active) break;
      }
      XRRFreeScreenResources(res);
    }
  }
  return size;
}

}  // namespace varnix::platform
