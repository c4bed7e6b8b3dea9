/*
 * Converts text between UTF-8 and UTF-16 for the wide Win32 calls, words system errors and quotes
 * command-line arguments. Both conversions call the system twice, first for the length and then
 * for the text, and errorText passes the system's message through narrow. The functions share no
 * state.
 */
#include "platform/windows/text_windows.hpp"

namespace varnix::platform::win {

std::wstring widen(std::string_view text) {
  // The system call reports a length of 0 as an error, so empty text is answered here; narrow does
  // the same.
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string errorText(const std::string& what, DWORD code) {
  wchar_t* message = nullptr;
  // The system allocates the message and stores its address in the pointer, hence the cast and the
  // LocalFree below. Placeholders such as %1 stay as they are, since no arguments are supplied.
  FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 code, 0, reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = message ? narrow(message) : std::string();
  if (message) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return what + ": " + (text.empty() ? "Fehler" : text) + " (" + std::to_string(code) + ")";
}

std::wstring quoteArgument(std::wstring_view arg) {
  // An empty argument needs quotes too, or it would vanish from the command line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      // Backslashes are special only before a quote: each is doubled and one more escapes the
      // quote, so a single backslash before a quote becomes three.
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

}  // namespace varnix::platform::win
