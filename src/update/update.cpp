/*
 * Answers the pages' update requests: it checks a manifest against the running version, remembers
 * a skipped version, and starts the install on its own thread. A check stores the manifest with
 * its address under updateMutex, and an install uses only that stored pair, so a check has to come
 * first. The install thread reports through updSet, and "status" requests read a copy of that
 * state.
 */
#include "update/update.hpp"

#include <mutex>
#include <thread>

#include "core/download.hpp"
#include "core/http_client.hpp"
#include "core/lifecycle.hpp"
#include "core/log.hpp"
#include "core/outside_services.hpp"
#include "core/settings.hpp"
#include "core/settings_api.hpp"
#include "core/start_args.hpp"
#include "core/text.hpp"
#include "platform/platform.hpp"
#include "platform/process_id.hpp"
#include "platform/system_info.hpp"

namespace varnix {

namespace {

std::mutex updateMutex;  // guards the two below
UpdateState state;
// Written together with its address under the lock, so an install never pairs a manifest with the
// address of another check.
std::optional<UpdateManifest> lastManifest;
std::string lastManifestAddress;

// At most 18 digits keep the value below 10^18, which fits int64_t. One other character makes the
// whole part 0, so "10-beta" counts as 0, not 10.
int64_t versionPart(std::string_view part) {
  if (part.empty() || part.size() > 18) return 0;
  int64_t v = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "v1.6.10" gives 1, 6, 10. Empty parts stay as 0, so "1..2" gives 1, 0, 2 and the result has at
// least one element.
std::vector<int64_t> versionParts(std::string_view text) {
  std::string v = std::string(trimAscii(text));
  if (v.starts_with('v')) v.erase(0, 1);
  std::vector<int64_t> out;
  size_t start = 0;
  for (;;) {
    size_t dot = v.find('.', start);
    out.push_back(versionPart(std::string_view(v).substr(start, dot == std::string::npos ? std::string::npos : dot - start)));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return out;
}

}  // namespace

std::string updateURL() { return std::string(trimAscii(outsideServiceAddress("VRNX_UPDATE_URL"))); }

bool versionNewer(std::string_view a, std::string_view b) {
  auto pa = versionParts(a), pb = versionParts(b);
  // The first differing part decides. Missing parts count as 0, so "1.6" and "1.6.0" are equal and
  // neither is newer.
  for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    int64_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

// With a base path of /a/update.json, "b.exe" becomes /a/b.exe and "/b.exe" stays at the root of
// the same host. A url that has its own scheme is returned unchanged.
std::string resolveAgainst(const std::string& base, const std::string& url) {
  if (url.find("://") != std::string::npos) return url;
  const auto schemeEnd = base.find("://");
  if (schemeEnd == std::string::npos || url.empty()) return url;
  // The +1 keeps the colon of the base's scheme, which the url's own two slashes then follow.
  if (url.starts_with("//")) return base.substr(0, schemeEnd + 1) + url;
  // The search starts behind "://", or its slashes would be taken for the end of the host.
  const auto hostEnd = base.find_first_of("/?#", schemeEnd + 3);
  const std::string origin = base.substr(0, hostEnd);
  if (url.starts_with('/')) return origin + url;
  std::string path = hostEnd == std::string::npos ? "/" : base.substr(hostEnd);
  // The query goes first, so that a slash inside it is not taken for the end of the folder.
  path = path.substr(0, path.find_first_of("?#"));
  return origin + path.substr(0, path.rfind('/') + 1) + url;
}

std::expected<UpdateManifest, std::string> fetchManifest(const std::string& address) {
  if (address.empty()) return std::unexpected(std::string("Keine Update-Adresse eingestellt"));
  auto res = httpRequest({.url = address,
                          .headers = {{"User-Agent", userAgent()}, {"Cache-Control", "no-cache"}},
                          .timeout = std::chrono::seconds(8),
                          .maxBody = 1048576});
  if (!res) return std::unexpected(res.error());
  if (res->status != 200) return std::unexpected("Update-Server antwortet mit " + std::to_string(res->status));
  auto doc = Json::parse(res->body);
  if (!doc) return std::unexpected("update.json ist ungültig: " + doc.error());
  UpdateManifest m;
  if (auto read = fromJson(*doc, m); !read) return std::unexpected("update.json ist ungültig: " + read.error());
  // An empty checksum passes here, so the version and notes can still be shown; installRefusal
  // turns it down later.
  if (m.Version.empty() || m.URL.empty()) return std::unexpected(std::string("update.json braucht \"version\" und \"url\""));
  // Resolved before returning, because installRefusal looks for https at the start of the
  // program's address.
  m.URL = resolveAgainst(address, m.URL);
  return m;
}

std::optional<std::string> installRefusal(const std::string& manifestAddress, const UpdateManifest& m) {
  // The manifest needs https as well as the program, since it carries the checksum the download is
  // compared with.
  if (!manifestAddress.starts_with("https://") || !m.URL.starts_with("https://")) {
    return "Update-Adresse muss https verwenden – bitte die neue Version von der Website laden.";
  }
  // A SHA-256 hash written in hex has 64 digits.
  if (trimAscii(m.SHA256).size() != 64) {
    return "Das Update hat keine Prüfsumme – bitte die neue Version von der Website laden.";
  }
  return std::nullopt;
}

UpdateState getUpdateState() {
  std::lock_guard lock(updateMutex);
  return state;
}

// `change` runs with the lock held, so it must be short and must not call getUpdateState or
// updSet: the mutex is not recursive.
void updSet(const std::function<void(UpdateState&)>& change) {
  std::lock_guard lock(updateMutex);
  change(state);
}

// With pid 99, "-x -after-update 12" becomes "-x -after-update 99". Dropping the earlier pair
// keeps the list from growing with each update.
std::vector<std::string> restartArguments(const std::vector<std::string>& own, int64_t pid) {
  std::vector<std::string> out;
  for (size_t i = 0; i < own.size(); ++i) {
    std::string_view a = own[i];
    if (a == "-after-update" || a == "--after-update") {
      ++i;  // and its value
      continue;
    }
    if (a.starts_with("-after-update=") || a.starts_with("--after-update=")) continue;
    out.push_back(own[i]);
  }
  out.push_back("-after-update");
  out.push_back(std::to_string(pid));
  return out;
}

void handleUpdate(const Request& req, Response& res) {
  const std::string a = req.param("a");
  if (a == "status") return writeJSON(res, getUpdateState());
  if (a == "skip") {
    const std::string v = req.param("v");
    // The check compares this text exactly. An empty value skips nothing, as fetchManifest rejects
    // an empty version.
    updateSettings([&](Settings& s) { s.SkipVersion = v; });
    Json ok = Json::object();
    ok.set("ok", true);
    return writeJSON(res, ok);
  }
  if (a == "install") {
    std::optional<UpdateManifest> m;
    std::string address;
    bool busy = false;
    {
      std::lock_guard lock(updateMutex);
      // While an install runs, another request is answered with ok but starts no second thread.
      busy = state.Phase == "download" || state.Phase == "restarting";
      if (lastManifest && versionNewer(lastManifest->Version, kAppVersion)) {
        m = lastManifest;
        address = lastManifestAddress;
        // Set under the same lock as the busy test, so two requests at once cannot both start an
        // install.
        if (!busy) state = UpdateState{.Phase = "download", .Progress = 0, .Error = ""};
      }
    }
    if (!m) return jsonErr(res, 400, "Kein Update gefunden – bitte erneut prüfen.");
    if (!busy) {
      UpdateTarget target{.program = platform::programPath(),
                          .restartArgs = restartArguments(startArguments(), platform::currentProcessId()),
                          .quit = requestQuit};
      // Everything is captured by value because the thread outlives this request. The returned
      // error is dropped here; pages learn of it from the update state.
      std::thread([address, m = *m, target] { installUpdate(address, m, target); }).detach();
    }
    Json ok = Json::object();
    ok.set("ok", true);
    return writeJSON(res, ok);
  }

  // The check.
  const Settings s = getSettings();
  Json out = Json::object();
  out.set("current", kAppVersion);
  out.set("auto", s.AutoUpdate);
  const std::string address = updateURL();
  out.set("configured", !address.empty());
  if (address.empty()) return writeJSON(res, out);  // a build without an update service asks nobody
  auto m = fetchManifest(address);
  if (!m) {
    // A failed check is still a normal answer, with the current version and the reason in "error".
    out.set("error", m.error());
    return writeJSON(res, out);
  }
  {
    // Locked only after the fetch, so status requests do not wait for the network. The manifest is
    // stored even when it is not newer; "install" compares the versions again.
    std::lock_guard lock(updateMutex);
    lastManifest = *m;
    lastManifestAddress = address;
  }
  out.set("latest", m->Version);
  out.set("notes", m->Notes);
  out.set("available", versionNewer(m->Version, kAppVersion));
  // A check with manual=1 reports a skipped version as not skipped.
  out.set("skipped", s.SkipVersion == m->Version && req.param("manual") != "1");
  // A manifest the launcher may not install by itself is still shown, with why.
  if (auto refusal = installRefusal(address, *m)) out.set("installNote", *refusal);
  writeJSON(res, out);
}

}  // namespace varnix
