#pragma once
// The launcher updates itself from a small JSON manifest: the pages ask
// whether a newer version exists, show its notes and start the install,
// which downloads the new program beside the running one, checks it, swaps
// the two files, starts the new launcher and ends this one. Every step that
// can fail leaves a runnable launcher behind.
#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/http.hpp"
#include "core/json_record.hpp"

namespace varnix {

struct UpdateManifest {
  std::string Version;
  std::string URL;
  std::string SHA256;
  std::string Notes;
  template <class F>
  static void fields(F&& f) {
    f("version", &UpdateManifest::Version);
    f("url", &UpdateManifest::URL);
    f("sha256", &UpdateManifest::SHA256);
    f("notes", &UpdateManifest::Notes);
  }
};

struct UpdateState {
  std::string Phase = "idle";  // "idle", "download", "restarting" or "error"
  double Progress = 0;
  std::string Error;
  template <class F>
  static void fields(F&& f) {
    f("phase", &UpdateState::Phase);
    f("progress", &UpdateState::Progress);
    f("error,omitempty", &UpdateState::Error);
  }
};

// The manifest address (VRNX_UPDATE_URL); "" when the build has none.
std::string updateURL();
// a is a newer version than b ("v1.6.10" > "1.6.9"; a part that is not a
// plain number counts as 0).
bool versionNewer(std::string_view a, std::string_view b);
// `url` resolved against the manifest's own address.
std::string resolveAgainst(const std::string& base, const std::string& url);
std::expected<UpdateManifest, std::string> fetchManifest(const std::string& address);
// Why a manifest cannot be installed automatically (German, for the user);
// nullopt when it can: an https manifest naming an https program with its
// SHA-256.
std::optional<std::string> installRefusal(const std::string& manifestAddress, const UpdateManifest& m);

UpdateState getUpdateState();
void updSet(const std::function<void(UpdateState&)>& change);

// What an install works on; tests point it at files of their own.
struct UpdateTarget {
  std::filesystem::path program;         // the running program file, links resolved
  std::vector<std::string> restartArgs;  // the new launcher's arguments
  std::chrono::milliseconds startWait{30000};  // how long the new launcher may take to come up
  std::function<void()> quit;            // ends this launcher once the new one runs
};
// Downloads, checks and swaps in the program the manifest names, then
// starts it; the result is also in the update state. Does not return
// early: run it as a background task.
std::expected<void, std::string> installUpdate(const std::string& manifestAddress, const UpdateManifest& m,
                                               const UpdateTarget& target);

// The launcher's arguments for its successor: its own, without an earlier
// "-after-update", then "-after-update" and this process's id.
std::vector<std::string> restartArguments(const std::vector<std::string>& own, int64_t pid);

// In the new launcher: signals that it came up, waits for the old one to
// end (at most 15 s), and once this launcher serves removes the ".old" copy.
void cleanupAfterUpdate(int64_t pid);
// The marker the new launcher writes beside the program when it comes up.
std::filesystem::path startedMarkerFor(const std::filesystem::path& program);
// The ".old" copy of the previous program.
std::filesystem::path oldCopyFor(const std::filesystem::path& program);

void handleUpdate(const Request& req, Response& res);

}  // namespace varnix
