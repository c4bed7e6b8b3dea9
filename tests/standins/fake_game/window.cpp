/*
 * Shows one top-level X11 window and serves its events on a single thread until a close request or
 * the timer ends the loop. Title, class and process id are set before the window is mapped, so a
 * window manager finds them when the window appears. The loop alternates between emptying Xlib's
 * event queue and sleeping on the connection's socket. The size kept from configure events is what
 * the next repaint uses.
 */
#include "window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <algorithm>
#include <cstdio>

namespace fakegame {

namespace {

// The known picture tests look for: the upper half red, the lower half blue.
void paint(Display* dpy, Window w, GC gc, int width, int height) {
  XSetForeground(dpy, gc, 0xff0000);
  XFillRectangle(dpy, w, gc, 0, 0, width, height / 2);
  XSetForeground(dpy, gc, 0x0000ff);
  // The lower half takes the odd row: a height of 721 gives 360 red rows and 361 blue ones, so no
  // row stays unpainted.
  XFillRectangle(dpy, w, gc, 0, height / 2, width, height - height / 2);
  XFlush(dpy);
}

}  // namespace

int runWindow(const WindowOptions& options) {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "fake game: no display\n");
    return 3;
  }
  const int screen = DefaultScreen(dpy);
  Window w = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, options.width, options.height, 0,
                                 BlackPixel(dpy, screen), BlackPixel(dpy, screen));

  Xutf8SetWMProperties(dpy, w, options.title.c_str(), options.title.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(options.title.data()), static_cast<int>(options.title.size()));
  std::string instance = "beamng";
  XClassHint hint{instance.data(), const_cast<char*>(options.className.c_str())};
  XSetClassHint(dpy, w, &hint);
  // Xlib reads format 32 property data as an array of long, even where long has 64 bits, so an int
  // would not do here.
  long pid = ::getpid();
  XChangeProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&pid), 1);
  Atom deleteWindow = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  // Without this protocol a window manager would cut the connection on close instead of sending
  // the ClientMessage handled below.
  XSetWMProtocols(dpy, w, &deleteWindow, 1);
  XSelectInput(dpy, w, StructureNotifyMask | ExposureMask);
  GC gc = XCreateGC(dpy, w, 0, nullptr);
  int width = options.width, height = options.height;
  XMapWindow(dpy, w);
  XFlush(dpy);
  std::printf("window 0x%lx\n", w);
  // Stdout is block-buffered when it is a pipe, so a reader waiting for the window id would
  // otherwise not get it while the loop runs.
  std::fflush(stdout);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.closeAfterMs);
  for (;;) {
    // Events already read into Xlib's queue do not make the socket readable, so the queue has to
    // be empty before poll may sleep.
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
      if (ev.type == ConfigureNotify) {
        width = ev.xconfigure.width;
        height = ev.xconfigure.height;
      }
      // A count of 0 marks the last of a run of Expose events; one full repaint then covers them
      // all.
      if (ev.type == Expose && ev.xexpose.count == 0) paint(dpy, w, gc, width, height);
      if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == deleteWindow) {
        XDestroyWindow(dpy, w);
        XCloseDisplay(dpy);
        return 0;
      }
    }
    int waitMs = 200;
    if (options.closeAfterMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      // Sleeps 200 ms at most, less near the deadline: closeAfterMs 500 gives waits of about 200,
      // 200 and 100 ms on a quiet window.
      waitMs = static_cast<int>(std::min<long>(left.count(), 200));
    }
    pollfd pfd{ConnectionNumber(dpy), POLLIN, 0};
    ::poll(&pfd, 1, waitMs);
  }
  XDestroyWindow(dpy, w);
  XCloseDisplay(dpy);
  return 0;
}

}  // namespace fakegame
