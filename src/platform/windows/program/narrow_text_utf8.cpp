// The program's narrow text is UTF-8 on Windows too: the C library's
// mbrtowc, which the C++ library uses to turn narrow strings into paths, reads
// UTF-8 here instead of the current locale's code page. Linked into each
// program as an object of its own, so it takes the place of the C library's.
#include <cerrno>
#include <cstring>
#include <cwchar>

#include "platform/utf16_units.hpp"

namespace {

mbstate_t internalState = 0;

}  // namespace

extern "C" size_t mbrtowc(wchar_t* __restrict__ out, const char* __restrict__ s, size_t n,
                          mbstate_t* __restrict__ state) {
  mbstate_t& st = state ? *state : internalState;
  if (!s) {
    st = 0;
    return 0;
  }
  uint32_t pending = static_cast<uint32_t>(st);
  char16_t unit = 0;
  const long taken = varnix::platform::nextUtf16Unit(s, n, pending, unit);
  if (taken == varnix::platform::kUtf8Invalid) {
    st = 0;
    errno = EILSEQ;
    return static_cast<size_t>(-1);
  }
  if (taken == varnix::platform::kUtf8Incomplete) return static_cast<size_t>(-2);
  st = static_cast<mbstate_t>(pending);
  if (out) *out = static_cast<wchar_t>(unit);
  return static_cast<size_t>(taken);
}

extern "C" size_t mbrlen(const char* __restrict__ s, size_t n, mbstate_t* __restrict__ state) {
  static mbstate_t own = 0;
  return mbrtowc(nullptr, s, n, state ? state : &own);
}

extern "C" size_t mbsrtowcs(wchar_t* __restrict__ out, const char** __restrict__ src, size_t count,
                            mbstate_t* __restrict__ state) {
  static mbstate_t own = 0;
  mbstate_t& st = state ? *state : own;
  const char* s = *src;
  size_t written = 0;
  while (!out || written < count) {
    wchar_t unit = 0;
    const size_t taken = mbrtowc(&unit, s, std::strlen(s) + 1, &st);
    if (taken == static_cast<size_t>(-1) || taken == static_cast<size_t>(-2)) {
      if (out) *src = s;
      errno = EILSEQ;
      return static_cast<size_t>(-1);
    }
    if (taken == 0) {
      if (out) {
        out[written] = L'\0';
        *src = nullptr;
      }
      return written;
    }
    if (out) out[written] = unit;
    ++written;
    s += taken;
  }
  *src = s;
  return written;
}
