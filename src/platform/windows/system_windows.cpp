// Home folder, system name, program files, the user's name and the places of
// the game on Windows.
#include <windows.h>

#include <cstdlib>

#include "platform/beammp_program.hpp"
#include "platform/game_places.hpp"
#include "platform/game_start.hpp"
#include "platform/system_info.hpp"
#include "platform/windows/text_windows.hpp"
#include "host_settings_build.hpp"

namespace varnix::platform {

namespace {

// Unset and empty look the same to callers of this helper; environmentValue keeps an unset
// variable apart as nullopt.
std::string envUtf8(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? win::narrow(value) : std::string();
}

// HKCU\Software\Valve\Steam "SteamPath"; empty when unreadable.
std::string registrySteamPath() {
  wchar_t buffer[1024];
  DWORD size = sizeof buffer;
  // The size counts bytes, not characters. RegGetValueW accepts only a string value here and makes
  // sure it ends in a null, which narrow relies on to find its length. A value too long for the
  // buffer fails and so reads as empty.
  if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath", RRF_RT_REG_SZ, nullptr, buffer,
                   &size) != ERROR_SUCCESS) {
    return {};
  }
  return win::narrow(buffer);
}

}  // namespace

// Each char of the name is widened by itself, which is correct for ASCII names only.
std::optional<std::string> environmentValue(const char* name) {
  // The wide variable: the narrow one is in the ANSI code page.
  const std::wstring wideName(name, name + std::char_traits<char>::length(name));
  if (const wchar_t* value = _wgetenv(wideName.c_str())) return win::narrow(value);
  return std::nullopt;
}

std::filesystem::path homeDir() {
  if (const wchar_t* profile = _wgetenv(L"USERPROFILE"); profile && *profile) return std::filesystem::path(profile);
  return {};
}

std::string systemName() { return "windows/amd64"; }

// The update lies beside the program and keeps its extension: C:\Apps\tool.exe gives
// C:\Apps\tool.update.exe.
std::filesystem::path updateFileFor(const std::filesystem::path& program) {
  return program.parent_path() / (program.stem().string() + ".update" + program.extension().string());
}

// Windows executables begin with these two letters of the DOS header. Nothing after them is
// checked, and a head shorter than two bytes gives false.
bool looksLikeProgram(std::string_view head) { return head.starts_with("MZ"); }

// Windows has no execute permission bit that must be set after a download, so there is nothing to
// do and nothing to fail.
std::expected<void, std::string> makeRunnable(const std::filesystem::path&) { return {}; }

std::string beamMPLauncherFile() { return kWindowsBeamMPLauncherFile; }

ServerProgram beamMPServerProgram() {
  return {VRNX_SERVER_ASSET_WINDOWS, VRNX_SERVER_FILE_WINDOWS, VRNX_SERVER_SHA256_WINDOWS};
}

std::string currentUserName() {
  wchar_t name[257];
  // The size is in characters: 256 for the longest user name and one for the closing null. If the
  // call fails, the USERNAME variable stands in, and the result is empty when that is unset too.
  DWORD size = 257;
  if (!GetUserNameW(name, &size)) return envUtf8(L"USERNAME");
  return win::narrow(name);
}

EnvMap gameSearchEnvironment() {
  EnvMap env;
  for (const wchar_t* name : {L"USERPROFILE", L"LOCALAPPDATA", L"APPDATA", L"VRNX_GAMEPATH", L"VRNX_USERPATH"}) {
    // Variables without a value are left out, so a key in the map always has a non-empty value.
    if (std::string value = envUtf8(name); !value.empty()) env[win::narrow(name)] = value;
  }
  return env;
}

// The variables come from the caller, but the Steam folder is read from the registry anew on each
// call.
GameSearchPlaces gameSearchPlaces(const EnvMap& env) { return windowsGameSearchPlaces(env, registrySteamPath()); }

std::filesystem::path gameExecutable(const std::filesystem::path& gameFolder) {
  return gameFolder / "BeamNG.drive.exe";
}

// Windows runs the game's own program directly.
GameStartInputs gameStartInputs(const std::filesystem::path& gameProgram) {
  return {.gameProgram = gameProgram, .windowsBuildNeedsSteam = false};
}

}  // namespace varnix::platform
