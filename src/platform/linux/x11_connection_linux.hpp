#pragma once
// One short-lived connection to the X server per operation. Opening per call
// keeps the code free of a shared connection's locking and survives an X
// server restart; Xlib is initialised for threads and its error handlers are
// made harmless, so that a window vanishing under our feet or the server
// going away never ends the launcher.
#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

namespace varnix::platform::x11 {

class Connection {
 public:
  Connection();  // without DISPLAY (or when the server does not answer) `ok()` is false
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool ok() const { return dpy_ != nullptr; }
  Display* dpy() const { return dpy_; }
  Window root() const;
  Atom atom(const char* name) const;

  // Window properties; empty / nullopt when missing.
  std::vector<unsigned long> cardinals(Window w, const char* property, Atom type) const;
  std::optional<unsigned long> cardinal(Window w, const char* property, Atom type) const;
  std::string utf8Property(Window w, const char* property) const;
  std::vector<Atom> atoms(Window w, const char* property) const;

  // Whether the window still exists (errors are swallowed and counted).
  bool exists(Window w) const;
  void flush() const;

 private:
  Display* dpy_ = nullptr;
};

// Sends an EWMH client message about `w` to the root window.
void sendRootMessage(const Connection& c, Window w, const char* type, long d0, long d1 = 0, long d2 = 0,
                     long d3 = 0, long d4 = 0);

}  // namespace varnix::platform::x11
