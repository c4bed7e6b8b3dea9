// Top-level windows through user32: enumeration, show/hide, the foreground
// tricks, and the taskbar identity of the launcher's browser window.
#include <windows.h>
#include <objbase.h>
#include <propkey.h>
#include <propsys.h>
#include <shellapi.h>

#include <mutex>
#include <utility>

#include "platform/platform.hpp"
#include "platform/windows/text_windows.hpp"
#include "platform/windows_window_steps.hpp"

namespace varnix::platform {

namespace {

// WindowId carries the handle as a plain integer, and 0 is the null handle; that is why the
// functions below test for 0 first.
HWND H(WindowId w) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(w)); }
WindowId Id(HWND h) { return static_cast<WindowId>(reinterpret_cast<uintptr_t>(h)); }

// The enumeration callback writes into one shared list; the lock serialises
// the enumerations.
std::mutex listLock;
// Both this list and includeHidden may be touched only while listLock is held.
std::vector<winInfo> listed;
bool includeHidden = false;

BOOL CALLBACK collectWindow(HWND h, LPARAM) {
  if (!includeHidden && !IsWindowVisible(h)) return TRUE;
  wchar_t title[256];
  const int n = GetWindowTextW(h, title, 256);
  // Windows without a title are left out of both lists, even the one with hidden windows.
  // Returning TRUE goes on to the next window; FALSE would end the enumeration.
  if (n <= 0) return TRUE;
  wchar_t cls[128];
  const int c = GetClassNameW(h, cls, 128);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  // Titles are cut to 255 characters and class names to 127. If the class cannot be read, the
  // window is still listed, with an empty class.
  listed.push_back({Id(h), win::narrow({title, static_cast<size_t>(n)}), pid,
                    win::narrow({cls, static_cast<size_t>(c > 0 ? c : 0)})});
  return TRUE;
}

std::vector<winInfo> enumerate(bool hidden) {
  std::lock_guard lock(listLock);
  listed.clear();
  includeHidden = hidden;
  // EnumWindows calls collectWindow on this thread and returns only when it is done, so the lock
  // held here covers each access to the shared list.
  EnumWindows(collectWindow, 0);
  includeHidden = false;
  // The result is moved out before the lock is released, and the shared list is left empty for the
  // next enumeration.
  return std::exchange(listed, {});
}

}  // namespace

std::vector<winInfo> listWindows() { return enumerate(false); }
std::vector<winInfo> listAllWindows() { return enumerate(true); }

WindowId foregroundWindow() { return Id(GetForegroundWindow()); }
// True says only that some window has this handle now; Windows may reuse a handle after its window
// is destroyed.
bool windowExists(WindowId w) { return w != 0 && IsWindow(H(w)); }
bool windowVisible(WindowId w) { return w != 0 && IsWindowVisible(H(w)); }
bool windowMinimized(WindowId w) { return w != 0 && IsIconic(H(w)); }
void showWindow(WindowId w) {
  if (w) ShowWindow(H(w), SW_SHOW);
}
void hideWindow(WindowId w) {
  if (w) ShowWindow(H(w), SW_HIDE);
}
void minimizeWindow(WindowId w) {
  if (w) ShowWindow(H(w), SW_MINIMIZE);
}
void maximizeWindow(WindowId w) {
  if (w) ShowWindow(H(w), SW_MAXIMIZE);
}
void restoreWindow(WindowId w) {
  if (w) ShowWindow(H(w), SW_RESTORE);
}
void setWindowTopmost(WindowId w, bool topmost) {
  // The flags make the system ignore the zero position and size, so only the stacking order
  // changes.
  if (w) SetWindowPos(H(w), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}
void closeWindow(WindowId w) {
  // The message is posted, not sent: the call returns at once, and the window may still ask the
  // user or refuse to close.
  if (w) PostMessageW(H(w), WM_CLOSE, 0, 0);
}

std::optional<rect> windowRect(WindowId w) {
  RECT r;
  if (!w || !GetWindowRect(H(w), &r)) return std::nullopt;
  // Screen coordinates with the frame included; right and bottom lie just outside, so the width is
  // right minus left.
  return rect{r.left, r.top, r.right, r.bottom};
}

std::optional<rect> windowClientRect(WindowId w) {
  RECT r;
  if (!w || !GetClientRect(H(w), &r)) return std::nullopt;
  // The client rectangle starts at 0,0 of the window itself, so both corners are moved to the
  // screen: an 800 by 600 area whose corner is at 100,130 becomes 100,130,900,730.
  POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
  ClientToScreen(H(w), &topLeft);
  ClientToScreen(H(w), &bottomRight);
  return rect{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

// Windows lets only the foreground's own thread hand the foreground on: the
// caller borrows that thread's input state and a synthetic Alt press for the
// duration of the call.
void forceForeground(WindowId w, bool topmost) {
  if (!w) return;
  HWND front = GetForegroundWindow();
  const DWORD self = GetCurrentThreadId();
  // With no foreground window the thread id is 0, and foregroundSteps decides from both ids
  // whether input is to be attached.
  const DWORD other = front ? GetWindowThreadProcessId(front, nullptr) : 0;
  const ForegroundSteps steps = foregroundSteps(self, other, IsIconic(H(w)) != 0, topmost);
  // Remembers whether the attachment worked, so that the end of the function undoes only what was
  // done here.
  const bool attached = steps.attachInput && AttachThreadInput(self, other, TRUE);
  keybd_event(VK_MENU, 0, 0, 0);
  keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  // Raising a minimized window does not open it, so the restore comes before the changes of order
  // and foreground.
  if (steps.restore) ShowWindow(H(w), SW_RESTORE);
  SetWindowPos(H(w), reinterpret_cast<HWND>(steps.insertAfter), 0, 0, 0, 0, kForegroundPosFlags);
  BringWindowToTop(H(w));
  SetForegroundWindow(H(w));
  // Left attached, the two threads would go on sharing one input state, and a hang in one could
  // stall the other.
  if (attached) AttachThreadInput(self, other, FALSE);
}

// These are the measures of the primary monitor, not of the whole desktop across several monitors.
ScreenSize screenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

bool setWindowProps(WindowId w, const std::vector<WindowProperty>& properties) {
  using GetStore = HRESULT(WINAPI*)(HWND, REFIID, void**);
  // Looked up once, on the first call. The library is not unloaded, so the function pointer stays
  // valid for later calls.
  static const auto getStore = reinterpret_cast<GetStore>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"shell32.dll"), "SHGetPropertyStoreForWindow")));
  if (!getStore || !w) return false;
  IPropertyStore* store = nullptr;
  if (FAILED(getStore(H(w), IID_IPropertyStore, reinterpret_cast<void**>(&store))) || !store) return false;
  for (const auto& p : properties) {
    PROPERTYKEY key{};
    // Format ids come without braces, which CLSIDFromString requires. An id that does not parse
    // skips only its own property.
    if (FAILED(CLSIDFromString(win::widen("{" + p.formatId + "}").c_str(), &key.fmtid))) continue;
    key.pid = p.propertyId;
    std::wstring value = win::widen(p.value);
    PROPVARIANT v;
    PropVariantInit(&v);
    v.vt = VT_LPWSTR;
    // The variant only borrows the string's buffer, so value must outlive SetValue, and the
    // variant must not be cleared, as that would free memory it does not own.
    v.pwszVal = value.data();
    store->SetValue(key, v);  // the value is copied; single failures are ignored
  }
  store->Commit();
  store->Release();
  // True means that the window's property store was reached, not that each value was accepted.
  return true;
}

// The launcher's taskbar identity on the browser window: its own entry, its
// icon, and a relaunch that starts the launcher rather than the browser.
void brandWindow(WindowId w) {
  if (!w) return;
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const auto program = programPath();
  if (program.empty()) return;
  setWindowProps(w, launcherTaskbarProperties(win::narrow(program.wstring())));
  HICON large = nullptr, small = nullptr;
  // Takes the program's first icon in both sizes. A program without one leaves the handles null,
  // and the window keeps the icons it has.
  ExtractIconExW(program.wstring().c_str(), 0, &large, &small, 1);
  // The window goes on using the icon handles after the message, so they are not destroyed here.
  if (small) SendMessageW(H(w), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  if (large) SendMessageW(H(w), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(large));
}

}  // namespace varnix::platform
