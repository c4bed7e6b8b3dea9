#pragma once
// UTF-8 <-> UTF-16 for the wide Win32 calls, and the system's error texts.
#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace varnix::platform::win {

std::wstring widen(std::string_view text);
std::string narrow(std::wstring_view text);
// The path as the wide text Win32 takes (UTF-8 paths of the program, native here).
inline std::wstring widePath(const std::filesystem::path& p) { return p.wstring(); }
// "<what>: <system message> (<code>)" for the calling thread's last error.
std::string errorText(const std::string& what, DWORD code = GetLastError());

// One command-line argument quoted the way CommandLineToArgvW and the C
// runtime read it back, so that blanks, quotes and backslashes arrive as given.
std::wstring quoteArgument(std::wstring_view arg);

}  // namespace varnix::platform::win
