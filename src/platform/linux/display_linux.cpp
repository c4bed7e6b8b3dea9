// Screen and window services under X11.
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <cstdlib>
#include <mutex>

#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

int ignoreXError(Display*, XErrorEvent*) { return 0; }

// Opens a connection to the X server, or nullptr without a display.
Display* openDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignoreXError);
  });
  return XOpenDisplay(nullptr);
}

}  // namespace

ScreenSize screenSize() {
  Display* dpy = openDisplay();
  if (!dpy) return {};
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
  XCloseDisplay(dpy);
  return size;
}

// Window handling comes with the desktop services; until then these do nothing.
bool gameWindowVisible() { return false; }
void showLauncherFront() {}
void closeLauncherWindows() {}
void maximizeLauncherSoon() {}

}  // namespace varnix::platform
