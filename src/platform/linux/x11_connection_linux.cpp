/*
 * Opens a display connection, reads window properties through it and sends messages to the root
 * window. The constructor sets up Xlib's process-wide state before the first display is opened and
 * leaves the pointer null on failure. The reading and sending methods use that pointer as it is,
 * so ok() must be tested first. Both cardinal() and atoms() read through cardinals(), while
 * utf8Property() makes its own request for 8-bit data.
 */
#include "platform/linux/x11_connection_linux.hpp"
#include "platform/linux/x11_api_linux.hpp"

#include <X11/Xatom.h>

#include <cstdlib>
#include <mutex>

namespace varnix::platform::x11 {

namespace {

// A request on a window that is gone is an ordinary event here, not a fault.
int ignoreXError(Display*, XErrorEvent*) { return 0; }
// The server went away: the operation in progress simply finds nothing.
int ignoreXIOError(Display*) { return 0; }
// Xlib would end the process after a lost connection; returning instead
// leaves the connection dead, and every further call on it does nothing.
void keepRunningAfterIOError(Display*, void*) {}

// The handlers hold for the whole process, so one run is enough; call_once makes threads that
// connect at the same time wait until it is done.
void initXlibOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    x11::X().XInitThreads();
    x11::X().XSetErrorHandler(ignoreXError);
    x11::X().XSetIOErrorHandler(ignoreXIOError);
  });
}

}  // namespace

Connection::Connection() {
  const char* name = std::getenv("DISPLAY");
  // An empty DISPLAY counts as unset. The flag is tested before any call through the table, whose
  // pointers may be null.
  if (!name || !*name || !x11::X().xlib) return;
  initXlibOnce();
  dpy_ = x11::X().XOpenDisplay(nullptr);
  // Unlike the handlers above, this one belongs to a single display and is set for each new
  // connection.
  if (dpy_) x11::X().XSetIOErrorExitHandler(dpy_, keepRunningAfterIOError, nullptr);
}

Connection::~Connection() {
  if (dpy_) x11::X().XCloseDisplay(dpy_);
}

Window Connection::root() const { return DefaultRootWindow(dpy_); }

// False makes the server create an unknown name, so a missing atom is not reported as None.
Atom Connection::atom(const char* name) const { return x11::X().XInternAtom(dpy_, name, False); }

std::vector<unsigned long> Connection::cardinals(Window w, const char* property, Atom type) const {
  std::vector<unsigned long> out;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units: at most 65536 items are read, and a longer property is cut.
  if (x11::X().XGetWindowProperty(dpy_, w, atom(property), 0, 1L << 16, False, type, &actualType, &format, &count, &after,
                         &data) != Success) {
    return out;
  }
  // A property of another type still yields Success, so the type and format are compared here.
  if (data && actualType == type && format == 32) {
    // Xlib hands 32-bit items back as longs.
    auto* items = reinterpret_cast<unsigned long*>(data);
    out.assign(items, items + count);
  }
  if (data) x11::X().XFree(data);
  return out;
}

std::optional<unsigned long> Connection::cardinal(Window w, const char* property, Atom type) const {
  auto v = cardinals(w, property, type);
  if (v.empty()) return std::nullopt;
  return v.front();
}

std::string Connection::utf8Property(Window w, const char* property) const {
  std::string out;
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const Atom utf8 = atom("UTF8_STRING");
  // 4096 units of four bytes limit the text to 16384 bytes.
  if (x11::X().XGetWindowProperty(dpy_, w, atom(property), 0, 4096, False, utf8, &actualType, &format, &count, &after,
                         &data) != Success) {
    return out;
  }
  if (data && actualType == utf8 && format == 8) out.assign(reinterpret_cast<char*>(data), count);
  if (data) x11::X().XFree(data);
  return out;
}

std::vector<Atom> Connection::atoms(Window w, const char* property) const {
  std::vector<Atom> out;
  for (unsigned long a : cardinals(w, property, XA_ATOM)) out.push_back(static_cast<Atom>(a));
  return out;
}

bool Connection::exists(Window w) const {
  if (w == 0) return false;
  XWindowAttributes attrs;
  // For a window that is gone, the error goes to ignoreXError and the call returns 0.
  return x11::X().XGetWindowAttributes(dpy_, w, &attrs) != 0;
}

// XSync also waits until the server has handled the requests; False keeps queued events.
void Connection::flush() const { x11::X().XSync(dpy_, False); }

void sendRootMessage(const Connection& c, Window w, const char* type, long d0, long d1, long d2, long d3, long d4) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.serial = 0;
  ev.xclient.send_event = True;
  ev.xclient.display = c.dpy();
  ev.xclient.window = w;
  ev.xclient.message_type = c.atom(type);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = d0;
  ev.xclient.data.l[1] = d1;
  ev.xclient.data.l[2] = d2;
  ev.xclient.data.l[3] = d3;
  ev.xclient.data.l[4] = d4;
  // These masks deliver the event to the window manager, which listens on the root window. It is
  // only queued here until a flush or the closing of the display.
  x11::X().XSendEvent(c.dpy(), c.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &ev);
}

}  // namespace varnix::platform::x11
