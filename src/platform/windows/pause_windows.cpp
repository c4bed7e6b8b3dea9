// The pause window's extra operations on Windows: no frame, an owner, a
// region that cuts the browser's frame away, a raise without focus, the
// window's scale and a copy of the screen under it.
#include <windows.h>

#include "platform/pause_backend.hpp"

namespace varnix::platform {

namespace {
// Changes the look, owner, place and order of a given window through Win32 calls, and copies a
// part of the screen into RGBA pixels. Window ids are plain integers that become handles here; the
// operations on a window do nothing for id 0, and its scale is then 1.0. No state is kept but the
// looked-up address of GetDpiForWindow.
HWND H(WindowId w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); }
}  // namespace

void setWindowUndecorated(WindowId w) {
  if (!w) return;
  LONG_PTR style = GetWindowLongPtrW(H(w), GWL_STYLE);
  style &= ~static_cast<LONG_PTR>(WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  style |= WS_POPUP;
  SetWindowLongPtrW(H(w), GWL_STYLE, style);
  // Windows applies a changed frame style only after a SetWindowPos with SWP_FRAMECHANGED; the
  // other flags leave place, order and focus alone.
  SetWindowPos(H(w), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void setWindowOwner(WindowId w, WindowId owner) {
  // For a top-level window this index sets the owner, not a parent, and an owned window stays
  // above its owner.
  if (w) SetWindowLongPtrW(H(w), GWLP_HWNDPARENT, static_cast<LONG_PTR>(owner));
}

void moveResizeWindow(WindowId w, int x, int y, int width, int height) {
  if (w) SetWindowPos(H(w), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool cutWindowTo(WindowId w, int x, int y, int width, int height) {
  if (!w) return false;
  // Coordinates count from the window's own top left corner, frame included. Right and bottom are
  // exclusive: x 8 and width 1280 keep columns 8 to 1287.
  HRGN region = CreateRectRgn(x, y, x + width, y + height);
  if (!region) return false;
  if (!SetWindowRgn(H(w), region, TRUE)) {
    DeleteObject(region);
    return false;
  }
  return true;  // the window owns the region now
}

void raiseWithoutFocus(WindowId w) {
  if (w) SetWindowPos(H(w), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// GetDpiForWindow exists from Windows 10 1607 on; older systems count as 96 dpi.
double windowScale(WindowId w) {
  using GetDpi = UINT(WINAPI*)(HWND);
  // Looked up at run time, since a direct import would keep the program from starting where the
  // function is absent.
  static const auto getDpi = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
  if (!getDpi || !w) return 1.0;
  const UINT dpi = getDpi(H(w));
  // 144 dpi gives 1.5.
  return dpi > 0 ? dpi / 96.0 : 1.0;
}

std::optional<ScreenPixels> captureScreenArea(const rect& area) {
  const int width = area.R - area.L, height = area.B - area.T;
  if (width <= 0 || height <= 0) return std::nullopt;
  HDC screen = GetDC(nullptr);
  if (!screen) return std::nullopt;
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  std::optional<ScreenPixels> out;
  if (memory && bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, width, height, screen, area.L, area.T, SRCCOPY)) {
      BITMAPINFO info{};
      info.bmiHeader.biSize = sizeof info.bmiHeader;
      info.bmiHeader.biWidth = width;
      info.bmiHeader.biHeight = -height;  // rows top-down
      info.bmiHeader.biPlanes = 1;
      info.bmiHeader.biBitCount = 32;
      info.bmiHeader.biCompression = BI_RGB;
      ScreenPixels pixels{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
      // GetDIBits requires that the bitmap is not selected into a device context.
      SelectObject(memory, old);
      if (GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.rgba.data(), &info, DIB_RGB_COLORS) == height) {
        for (size_t i = 0; i < pixels.rgba.size(); i += 4) {  // BGRA to RGBA
          std::swap(pixels.rgba[i], pixels.rgba[i + 2]);
          // A screen copy carries no useful alpha, so each pixel is made opaque.
          pixels.rgba[i + 3] = 255;
        }
        out = std::move(pixels);
      }
    } else {
      // A bitmap still selected into a context cannot be deleted below.
      SelectObject(memory, old);
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (memory) DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace varnix::platform
