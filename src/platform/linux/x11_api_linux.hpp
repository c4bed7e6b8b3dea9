#pragma once
// Xlib and XRandR, loaded by name when the first window operation needs them,
// so that a start of the launcher does not pay for loading them.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace varnix::platform::x11 {

#define VARNIX_XLIB_FUNCTIONS(F)                                                                              \
  F(XChangeProperty) F(XCloseDisplay) F(XFree) F(XFreeStringList) F(XGetClassHint) F(XGetGeometry)          \
  F(XGetWMName) F(XGetWMProtocols) F(XGetWindowAttributes) F(XGetWindowProperty) F(XIconifyWindow)          \
  F(XInitThreads) F(XInternAtom) F(XMapWindow) F(XOpenDisplay) F(XQueryTree) F(XRaiseWindow) F(XSendEvent) \
  F(XSetErrorHandler) F(XSetIOErrorExitHandler) F(XSetIOErrorHandler) F(XSetInputFocus) F(XSync)           \
  F(XTranslateCoordinates) F(XWithdrawWindow) F(Xutf8TextPropertyToTextList)

#define VARNIX_XRANDR_FUNCTIONS(F)                                                                    \
  F(XRRFreeCrtcInfo) F(XRRFreeOutputInfo) F(XRRFreeScreenResources) F(XRRGetCrtcInfo) F(XRRGetOutputInfo) \
  F(XRRGetOutputPrimary) F(XRRGetScreenResourcesCurrent) F(XRRQueryExtension)

struct Api {
#define VARNIX_X11_POINTER(name) decltype(&::name) name = nullptr;
  VARNIX_XLIB_FUNCTIONS(VARNIX_X11_POINTER)
  VARNIX_XRANDR_FUNCTIONS(VARNIX_X11_POINTER)
#undef VARNIX_X11_POINTER
  bool xlib = false;    // every Xlib function was found
  bool xrandr = false;  // every XRandR function was found
};

// The loaded functions; `xlib` is false when libX11 is missing (then no
// display can be opened and every window operation answers "no window").
const Api& X();

}  // namespace varnix::platform::x11
