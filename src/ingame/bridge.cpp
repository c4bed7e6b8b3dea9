#include "ingame/bridge.hpp"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fmt/format.h>

#include "catalogue/detect.hpp"
#include "core/json.hpp"
#include "core/lifecycle.hpp"

namespace fs = std::filesystem;

namespace varnix {

namespace {

std::atomic<int64_t> tempCounter{0};

int64_t nowUnixSeconds() { return nowUnixMillis() / 1000; }

std::string inDir(const char* name) {
  std::string dir = ingameDir();
  if (dir.empty()) return "";
  return (fs::path(dir) / name).string();
}

void writeTimeFile(const char* name) {
  std::string path = inDir(name);
  if (path.empty()) return;
  Json j = Json::object();
  j.set("t", Json(static_cast<long long>(nowUnixSeconds())));
  (void)igWriteFile(path, j.dump());
}

}  // namespace

std::string ingameDir() {
  std::string user = userPath();
  if (user.empty()) return "";
  fs::path dir = fs::path(user) / "mods" / "varnix";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (!fs::is_directory(dir, ec)) return "";
  return dir.string();
}

FileResult igWriteFile(const std::string& path, std::string_view data) {
  int64_t k = ++tempCounter;
  std::string tmp = fmt::format("{}.{}.tmp", path, k);
  if (auto r = writeFileDirect(tmp, data, 0644); !r) return r;
  for (int attempt = 0; attempt < 8; ++attempt) {
    std::error_code ec;
    fs::rename(tmp, path, ec);
    if (!ec) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  std::error_code ec;
  fs::remove(tmp, ec);
  return writeFileDirect(path, data, 0644);
}

void removeOldIngameFiles() {
  std::string user = userPath();
  if (user.empty()) return;
  fs::path root(user);
  std::error_code ec;
  fs::path old = root / "art" / "sound" / "varnix";
  if (fs::is_directory(old, ec)) {
    fs::remove_all(old, ec);
    for (fs::path p = old.parent_path(); p != root && p.string().size() > root.string().size();
         p = p.parent_path()) {
      if (!fs::is_directory(p, ec) || !fs::is_empty(p, ec)) break;
      fs::remove(p, ec);
    }
  }
  fs::path temp = root / "temp";
  for (auto it = fs::directory_iterator(temp, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("vrnx_") && !it->is_directory(ec)) fs::remove(it->path(), ec);
  }
}

// The full bridge (menu loader, overlay files, in-game state) hooks in here.
void ingamePrepare() {
  removeOldIngameFiles();
  std::string dir = ingameDir();
  if (dir.empty()) return;
  fs::path d(dir);
  (void)writeFileDirect(d / "vrnx_cmd.json", R"({"seq":0,"cmd":"none"})");
  (void)writeFileDirect(d / "vrnx_evt.json", R"({"seq":0,"evt":"none"})");
  (void)writeFileDirect(d / "vrnx_mp.json", R"({"stage":"","msg":""})");
  writeLaunchMarker();
  writeAlive();
}

void writeLaunchMarker() { writeTimeFile("vrnx_launch.json"); }

void clearLaunchMarker() {
  std::string path = inDir("vrnx_launch.json");
  if (path.empty()) return;
  std::error_code ec;
  fs::remove(path, ec);
}

bool launchMarkerFresh() {
  std::string path = inDir("vrnx_launch.json");
  if (path.empty()) return false;
  auto text = readFile(path);
  if (!text) return false;
  auto j = Json::parse(*text);
  if (!j) return false;
  const Json* t = j->find("t");
  if (!t || !t->isNumber()) return false;
  double v = t->asDouble();
  if (v == 0) return false;
  double age = static_cast<double>(nowUnixSeconds()) - v;
  return age > -90 && age < 90;
}

void writeAlive() { writeTimeFile("vrnx_alive.json"); }

}  // namespace varnix
