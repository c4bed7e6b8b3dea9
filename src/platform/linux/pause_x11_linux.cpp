// The pause window's X11 operations: Motif hints for a frameless window,
// WM_TRANSIENT_FOR, the Shape extension to cut the browser's own title bar
// away, and XGetImage for the backdrop. Loaded by name like the rest of Xlib.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include "platform/linux/x11_api_linux.hpp"
#include "platform/linux/x11_connection_linux.hpp"
#include "platform/pause_backend.hpp"

namespace varnix::platform {

namespace {

using x11::Connection;

// Each pointer takes its type from the Xlib header, so calls are type-checked although the
// function is found at run time. A pointer stays null when its library or symbol is absent, so
// test it before calling.
struct PauseApi {
  decltype(&::XGetImage) GetImage = nullptr;
  decltype(&::XMoveResizeWindow) MoveResizeWindow = nullptr;
  decltype(&::XSetTransientForHint) SetTransientForHint = nullptr;
  decltype(&::XDeleteProperty) DeleteProperty = nullptr;
  decltype(&::XShapeCombineRectangles) ShapeCombineRectangles = nullptr;
  decltype(&::XShapeQueryExtension) ShapeQueryExtension = nullptr;
  decltype(&::XConfigureWindow) ConfigureWindow = nullptr;
};

// The table is filled once, on first use, and the libraries stay open because the pointers are
// used until the process ends. Without libXext only the two Shape pointers are null; moving and
// capturing still work.
const PauseApi& P() {
  static const PauseApi api = [] {
    PauseApi a;
    void* xlib = loadLibrary("libX11.so.6");
    void* xext = loadLibrary("libXext.so.6");
    auto bind = [](void* lib, auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(librarySymbol(lib, name));
    };
    bind(xlib, a.GetImage, "XGetImage");
    bind(xlib, a.MoveResizeWindow, "XMoveResizeWindow");
    bind(xlib, a.SetTransientForHint, "XSetTransientForHint");
    bind(xlib, a.DeleteProperty, "XDeleteProperty");
    bind(xlib, a.ConfigureWindow, "XConfigureWindow");
    bind(xext, a.ShapeCombineRectangles, "XShapeCombineRectangles");
    bind(xext, a.ShapeQueryExtension, "XShapeQueryExtension");
    return a;
  }();
  return api;
}

// Runs `fn` on a live window and silently does nothing for id 0, without a display connection, or
// when the window is gone. A caller that must know whether `fn` ran has to record it itself, as
// cutWindowTo does.
template <class Fn>
void onWindow(WindowId id, Fn fn) {
  if (id == 0) return;
  Connection c;
  if (!c.ok()) return;
  const Window w = static_cast<Window>(id);
  if (!c.exists(w)) return;
  fn(c, w);
  // Xlib queues requests on the client side; the flush sends them before this call returns.
  c.flush();
}

// The channel at `mask` of a pixel, as 8 bits.
uint8_t channel(unsigned long pixel, unsigned long mask) {
  // A zero mask has no set bit, so the shift loop below would never end.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  const unsigned long max = mask >> shift;
  // Scales the channel's own range to 0..255. With mask 0xf800 the shift is 11 and max is 31, so
  // pixel 0x8000 gives 16 * 255 / 31 = 131.
  return static_cast<uint8_t>(((pixel & mask) >> shift) * 255 / max);
}

}  // namespace

void setWindowUndecorated(WindowId id) {
  onWindow(id, [](const Connection& c, Window w) {
    // flags: decorations given; decorations: none.
    long hints[5] = {2, 0, 0, 0, 0};
    const Atom motif = c.atom("_MOTIF_WM_HINTS");
    // Format 32 makes Xlib read an array of long, even where long has 64 bits, so `hints` must not
    // become an int32_t array. The 5 counts elements, not bytes.
    x11::X().XChangeProperty(c.dpy(), w, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  });
}

// An owner of 0 removes the hint, which detaches the window from an earlier owner.
void setWindowOwner(WindowId id, WindowId owner) {
  onWindow(id, [owner](const Connection& c, Window w) {
    if (owner != 0 && P().SetTransientForHint) P().SetTransientForHint(c.dpy(), w, static_cast<Window>(owner));
    else if (owner == 0 && P().DeleteProperty) P().DeleteProperty(c.dpy(), w, XA_WM_TRANSIENT_FOR);
  });
}

void moveResizeWindow(WindowId id, int x, int y, int width, int height) {
  // X refuses a window size of zero, and a negative one would turn huge in the unsigned cast.
  if (width < 1 || height < 1) return;
  onWindow(id, [=](const Connection& c, Window w) {
    if (P().MoveResizeWindow) P().MoveResizeWindow(c.dpy(), w, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height));
  });
}

// True means that the requests were issued, not that the server confirmed them. It stays false
// when onWindow skips the window or the server lacks the Shape extension.
bool cutWindowTo(WindowId id, int x, int y, int width, int height) {
  if (!P().ShapeCombineRectangles || !P().ShapeQueryExtension || width < 1 || height < 1) return false;
  bool done = false;
  onWindow(id, [&](const Connection& c, Window w) {
    int event = 0, error = 0;
    if (!P().ShapeQueryExtension(c.dpy(), &event, &error)) return;
    XRectangle r{static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width),
                 static_cast<unsigned short>(height)};
    // The bounding shape limits what is visible, the input shape what takes the pointer; both are
    // set so that clicks in the removed part reach the window below. ShapeSet replaces the earlier
    // shape, so repeated cuts do not add up.
    P().ShapeCombineRectangles(c.dpy(), w, ShapeBounding, 0, 0, &r, 1, ShapeSet, Unsorted);
    P().ShapeCombineRectangles(c.dpy(), w, ShapeInput, 0, 0, &r, 1, ShapeSet, Unsorted);
    done = true;
  });
  return done;
}

void raiseWithoutFocus(WindowId id) {
  onWindow(id, [](const Connection& c, Window w) {
    // A restack request through the window manager, as from a pager, so it is honoured without activating.
    x11::sendRootMessage(c, w, "_NET_RESTACK_WINDOW", 2, 0, Above);
    x11::X().XRaiseWindow(c.dpy(), w);
  });
}

double windowScale(WindowId) { return 1.0; }

// R and B are exclusive: L = 10 and R = 110 give a width of 100. The result is tightly packed
// RGBA, top row first.
std::optional<ScreenPixels> captureScreenArea(const rect& area) {
  const int width = area.R - area.L, height = area.B - area.T;
  if (width < 1 || height < 1 || !P().GetImage) return std::nullopt;
  Connection c;
  if (!c.ok()) return std::nullopt;
  XImage* image = P().GetImage(c.dpy(), c.root(), area.L, area.T, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return std::nullopt;
  ScreenPixels out{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  // In this layout pixel 0x112233 lies in memory as 33 22 11 00, so red is byte 2 and blue byte 0,
  // and the bytes can be copied without a XGetPixel call per pixel.
  const bool fast = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00 &&
                    image->blue_mask == 0xff && image->byte_order == LSBFirst;
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = out.rgba.data() + static_cast<size_t>(y) * width * 4;
    // Source rows may end in padding, so their step is bytes_per_line, while the output step is
    // width * 4.
    const auto* row = reinterpret_cast<const uint8_t*>(image->data) + static_cast<size_t>(y) * image->bytes_per_line;
    for (int x = 0; x < width; ++x, dst += 4) {
      if (fast) {
        dst[0] = row[x * 4 + 2];
        dst[1] = row[x * 4 + 1];
        dst[2] = row[x * 4];
      } else {
        const unsigned long px = XGetPixel(image, x, y);
        dst[0] = channel(px, image->red_mask);
        dst[1] = channel(px, image->green_mask);
        dst[2] = channel(px, image->blue_mask);
      }
      // The capture is made opaque; the fourth byte of a screen pixel need not hold a usable
      // alpha.
      dst[3] = 255;
    }
  }
  XDestroyImage(image);
  return out;
}

}  // namespace varnix::platform
