// Top-level windows under X11 with the EWMH hints of the window manager.
//
// "Shown" means managed by the window manager (listed in _NET_CLIENT_LIST),
// minimised windows included, as a minimised game is still running. "Hidden"
// means withdrawn: such a window leaves the client list, so listing all
// windows also walks the root window's children for unmapped ones.
// Without a window manager the mapped children of the root are the shown ones.
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/linux/x11_connection_linux.hpp"
#include "platform/linux/x11_api_linux.hpp"
#include "platform/platform.hpp"

namespace varnix::platform {

namespace {

using x11::Connection;

constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
constexpr long kSourcePager = 2;  // a request on the user's behalf: not refused as focus stealing

// The first `max` characters of UTF-8 text.
std::string firstCharacters(const std::string& text, size_t max) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (chars == max) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}

std::string windowTitle(const Connection& c, Window w) {
  std::string title = c.utf8Property(w, "_NET_WM_NAME");
  if (title.empty()) {
    XTextProperty prop{};
    if (x11::X().XGetWMName(c.dpy(), w, &prop) && prop.value) {
      char** list = nullptr;
      int count = 0;
      if (x11::X().Xutf8TextPropertyToTextList(c.dpy(), &prop, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) title = list[0];
        x11::X().XFreeStringList(list);
      }
      x11::X().XFree(prop.value);
    }
  }
  return firstCharacters(title, 255);
}

std::string windowClass(const Connection& c, Window w) {
  XClassHint hint{};
  std::string out;
  if (x11::X().XGetClassHint(c.dpy(), w, &hint)) {
    if (hint.res_class) out = hint.res_class;
    if (hint.res_name) x11::X().XFree(hint.res_name);
    if (hint.res_class) x11::X().XFree(hint.res_class);
  }
  return firstCharacters(out, 127);
}

std::vector<Window> clientList(const Connection& c) {
  std::vector<Window> out;
  for (unsigned long w : c.cardinals(c.root(), "_NET_CLIENT_LIST", XA_WINDOW)) out.push_back(w);
  return out;
}

bool wmSupports(const Connection& c, const char* hint) {
  auto supported = c.atoms(c.root(), "_NET_SUPPORTED");
  return std::find(supported.begin(), supported.end(), c.atom(hint)) != supported.end();
}

std::vector<Window> rootChildren(const Connection& c) {
  std::vector<Window> out;
  Window rootReturn = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (x11::X().XQueryTree(c.dpy(), c.root(), &rootReturn, &parent, &children, &count) && children) {
    out.assign(children, children + count);
    x11::X().XFree(children);
  }
  return out;
}

// Appends the window when it has a title.
void addWindow(const Connection& c, Window w, std::vector<winInfo>& out) {
  std::string title = windowTitle(c, w);
  if (title.empty()) return;
  auto pid = c.cardinal(w, "_NET_WM_PID", XA_CARDINAL);
  out.push_back({.hwnd = w, .title = std::move(title), .pid = static_cast<uint32_t>(pid.value_or(0)),
                 .className = windowClass(c, w)});
}

std::vector<winInfo> enumerate(bool includeHidden) {
  std::vector<winInfo> out;
  Connection c;
  if (!c.ok()) return out;
  const auto clients = clientList(c);
  for (Window w : clients) addWindow(c, w, out);
  const bool managed = !clients.empty();
  if (managed && !includeHidden) return out;
  std::vector<winInfo> hidden;
  for (Window w : rootChildren(c)) {
    if (std::find(clients.begin(), clients.end(), w) != clients.end()) continue;
    XWindowAttributes attrs;
    if (!x11::X().XGetWindowAttributes(c.dpy(), w, &attrs) || attrs.override_redirect) continue;
    if (attrs.map_state == IsUnmapped) {
      if (includeHidden) addWindow(c, w, hidden);
    } else if (!managed) {
      addWindow(c, w, out);
    }
  }
  out.insert(out.end(), hidden.begin(), hidden.end());
  return out;
}

bool isManaged(const Connection& c, Window w) {
  auto clients = clientList(c);
  return std::find(clients.begin(), clients.end(), w) != clients.end();
}

bool isViewable(const Connection& c, Window w) {
  XWindowAttributes attrs;
  return x11::X().XGetWindowAttributes(c.dpy(), w, &attrs) && attrs.map_state == IsViewable;
}

bool hasState(const Connection& c, Window w, const char* state) {
  auto states = c.atoms(w, "_NET_WM_STATE");
  return std::find(states.begin(), states.end(), c.atom(state)) != states.end();
}

bool isMinimized(const Connection& c, Window w) {
  if (hasState(c, w, "_NET_WM_STATE_HIDDEN")) return true;
  auto wmState = c.cardinals(w, "WM_STATE", c.atom("WM_STATE"));
  return !wmState.empty() && wmState[0] == IconicState;
}

// Adds or removes _NET_WM_STATE entries. A managed window asks the window
// manager; a withdrawn one carries the wish in its own property, which the
// window manager reads when the window is mapped. A window that is being
// mapped right now gets both, as either may come first to the window manager.
void changeState(const Connection& c, Window w, bool add, std::initializer_list<const char*> states) {
  std::vector<const char*> list(states);
  sendRootMessage(c, w, "_NET_WM_STATE", add ? kStateAdd : kStateRemove, static_cast<long>(c.atom(list[0])),
                  list.size() > 1 ? static_cast<long>(c.atom(list[1])) : 0, kSourcePager);
  if (isManaged(c, w)) return;
  auto current = c.atoms(w, "_NET_WM_STATE");
  for (const char* s : states) {
    Atom a = c.atom(s);
    auto it = std::find(current.begin(), current.end(), a);
    if (add && it == current.end()) current.push_back(a);
    if (!add && it != current.end()) current.erase(it);
  }
  std::vector<long> data(current.begin(), current.end());
  x11::X().XChangeProperty(c.dpy(), w, c.atom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

void activate(const Connection& c, Window w) {
  if (wmSupports(c, "_NET_ACTIVE_WINDOW")) {
    long current = static_cast<long>(c.cardinal(c.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(0));
    sendRootMessage(c, w, "_NET_ACTIVE_WINDOW", kSourcePager, CurrentTime, current);
  } else if (isViewable(c, w)) {
    x11::X().XSetInputFocus(c.dpy(), w, RevertToParent, CurrentTime);
  }
}

// Client area in screen pixels.
std::optional<rect> clientArea(const Connection& c, Window w) {
  Window root = 0, child = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  if (!x11::X().XGetGeometry(c.dpy(), w, &root, &x, &y, &width, &height, &border, &depth)) return std::nullopt;
  int sx = 0, sy = 0;
  if (!x11::X().XTranslateCoordinates(c.dpy(), w, root, 0, 0, &sx, &sy, &child)) return std::nullopt;
  return rect{sx, sy, sx + static_cast<int>(width), sy + static_cast<int>(height)};
}

// Runs `fn` on a live window of a working connection.
template <class Fn>
void withWindow(WindowId id, Fn fn) {
  if (id == 0) return;
  Connection c;
  if (!c.ok()) return;
  const Window w = static_cast<Window>(id);
  if (!c.exists(w)) return;
  fn(c, w);
  c.flush();
}

template <class T, class Fn>
T queryWindow(WindowId id, T none, Fn fn) {
  if (id == 0) return none;
  Connection c;
  if (!c.ok()) return none;
  const Window w = static_cast<Window>(id);
  if (!c.exists(w)) return none;
  return fn(c, w);
}

}  // namespace

std::vector<winInfo> listWindows() { return enumerate(false); }
std::vector<winInfo> listAllWindows() { return enumerate(true); }

WindowId foregroundWindow() {
  Connection c;
  if (!c.ok()) return 0;
  return c.cardinal(c.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW).value_or(0);
}

bool windowExists(WindowId w) {
  return queryWindow(w, false, [](const Connection&, Window) { return true; });
}

bool windowVisible(WindowId w) {
  return queryWindow(w, false, [](const Connection& c, Window x) { return isManaged(c, x) || isViewable(c, x); });
}

bool windowMinimized(WindowId w) {
  return queryWindow(w, false, [](const Connection& c, Window x) { return isMinimized(c, x); });
}

void showWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) { x11::X().XMapWindow(c.dpy(), x); });
}

void hideWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) { x11::X().XWithdrawWindow(c.dpy(), x, DefaultScreen(c.dpy())); });
}

void minimizeWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) { x11::X().XIconifyWindow(c.dpy(), x, DefaultScreen(c.dpy())); });
}

void maximizeWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) {
    changeState(c, x, true, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
  });
}

void restoreWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) {
    if (isMinimized(c, x) || !isManaged(c, x)) {
      x11::X().XMapWindow(c.dpy(), x);
      activate(c, x);
    } else {
      changeState(c, x, false, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
    }
  });
}

void setWindowTopmost(WindowId w, bool topmost) {
  withWindow(w, [topmost](const Connection& c, Window x) { changeState(c, x, topmost, {"_NET_WM_STATE_ABOVE"}); });
}

void closeWindow(WindowId w) {
  withWindow(w, [](const Connection& c, Window x) {
    if (wmSupports(c, "_NET_CLOSE_WINDOW") && isManaged(c, x)) {
      sendRootMessage(c, x, "_NET_CLOSE_WINDOW", CurrentTime, kSourcePager);
      return;
    }
    // No window manager to ask: the ICCCM delete request, when the window takes it.
    Atom* protocols = nullptr;
    int count = 0;
    bool takesDelete = false;
    const Atom del = c.atom("WM_DELETE_WINDOW");
    if (x11::X().XGetWMProtocols(c.dpy(), x, &protocols, &count) && protocols) {
      takesDelete = std::find(protocols, protocols + count, del) != protocols + count;
      x11::X().XFree(protocols);
    }
    if (!takesDelete) return;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = x;
    ev.xclient.message_type = c.atom("WM_PROTOCOLS");
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(del);
    ev.xclient.data.l[1] = CurrentTime;
    x11::X().XSendEvent(c.dpy(), x, False, NoEventMask, &ev);
  });
}

std::optional<rect> windowClientRect(WindowId w) {
  return queryWindow(w, std::optional<rect>{}, [](const Connection& c, Window x) { return clientArea(c, x); });
}

std::optional<rect> windowRect(WindowId w) {
  return queryWindow(w, std::optional<rect>{}, [](const Connection& c, Window x) -> std::optional<rect> {
    auto area = clientArea(c, x);
    if (!area) return std::nullopt;
    // The window manager's frame around the client: left, right, top, bottom.
    auto extents = c.cardinals(x, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() == 4) {
      area->L -= static_cast<int>(extents[0]);
      area->R += static_cast<int>(extents[1]);
      area->T -= static_cast<int>(extents[2]);
      area->B += static_cast<int>(extents[3]);
    }
    return area;
  });
}

void forceForeground(WindowId w, bool topmost) {
  withWindow(w, [topmost](const Connection& c, Window x) {
    // A minimised or withdrawn window is shown first.
    if (isMinimized(c, x) || !isViewable(c, x)) x11::X().XMapWindow(c.dpy(), x);
    changeState(c, x, topmost, {"_NET_WM_STATE_ABOVE"});
    x11::X().XRaiseWindow(c.dpy(), x);
    activate(c, x);
  });
}

// Taskbar identity comes from the browser's own desktop entry here; the
// launcher has nothing to set.
void brandWindow(WindowId) {}
bool setWindowProps(WindowId, const std::vector<WindowProperty>&) { return false; }

}  // namespace varnix::platform
