// data.json for the pause page inside the game, and the previews of mod
// vehicles that the game cannot read out of mod archives itself.

#include <chrono>
#include <deque>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>

#include "catalogue/catalogue_api.hpp"
#include "catalogue/gamedata.hpp"
#include "catalogue/thumb.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "ingame/overlay_files.hpp"
#include "platform/digest.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// The width is not part of a preview's name, and makeOverlayThumbs skips names that exist, so a
// new value here reaches only previews not yet on disk.
constexpr int kOverlayThumbWidth = 320;

std::mutex thumbRunMu;  // one thumbnail run at a time (try-lock)

// The archive's size XOR its modification time in Unix seconds; 0 when it
// cannot be examined.
int64_t archiveSecondsStamp(const std::string& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) return 0;
  const auto modified = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The epoch of file_clock depends on the library, so to_sys moves the time onto the Unix epoch
  // before it is cut to whole seconds.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(modified).time_since_epoch())
          .count();
  return static_cast<int64_t>(size) ^ static_cast<int64_t>(seconds);
}

// The path goes into the object before the picture exists. It is relative to the folder of
// data.json, and the job carries the same name, so that both mean the same file.
void addJob(std::vector<OverlayThumbJob>& jobs, Json& object, const std::string& zip, const std::string& entry) {
  OverlayThumbJob job{zip, entry, overlayThumbName(zip, entry)};
  object.set("thumb", "thumbs/" + job.name);
  jobs.push_back(std::move(job));
}

}  // namespace

std::string overlayThumbName(const std::string& archivePath, const std::string& entryName) {
  const std::string text = fmt::format("{}|{}|{}", lowerAscii(archivePath), entryName, archiveSecondsStamp(archivePath));
  const auto digest = platform::sha1(text);
  std::string name;
  // Ten of the digest's twenty bytes give 20 hex digits, 24 characters with the extension.
  for (int i = 0; i < 10; ++i) name += fmt::format("{:02x}", digest[i]);
  return name + ".jpg";
}

std::vector<OverlayThumbJob> addOverlayThumbs(Json& vehicles, const GameData& catalogue) {
  std::unordered_map<std::string, const Vehicle*> byModel;
  // The map points into the catalogue, which is why the caller's read lock must last through the
  // whole call. Of two vehicles with the same model, emplace keeps the first.
  for (const Vehicle& v : catalogue.Vehicles) byModel.emplace(v.Model, &v);
  std::vector<OverlayThumbJob> jobs;
  for (Json& object : vehicles.items()) {
    auto it = byModel.find(object["model"].asString());
    if (it == byModel.end() || it->second->Mod.empty()) continue;
    const Vehicle& v = *it->second;
    if (!v.Preview.empty() && !v.Zip.empty()) addJob(jobs, object, v.Zip, v.Preview);
    Json* configs = object.find("configs");
    if (!configs || !configs->isArray()) continue;
    size_t j = 0;
    for (Json& c : configs->items()) {
      // Counted by position: the j-th object belongs to the j-th configuration only when the ids agree.
      if (j < v.Configs.size() && v.Configs[j].ID == c["id"].asString() && !v.Configs[j].Preview.empty() &&
          !v.Zip.empty()) {
        addJob(jobs, c, v.Zip, v.Configs[j].Preview);
      }
      // Counts on after a mismatch too, so later pairs stay aligned: ids base, other, bare against
      // base, sport, bare still compare bare with bare.
      ++j;
    }
  }
  return jobs;
}

void makeOverlayThumbs(const fs::path& dir, std::vector<OverlayThumbJob> jobs) {
  // Held until both workers are done. The jobs of a run that finds it taken are dropped, not
  // queued.
  std::unique_lock run(thumbRunMu, std::try_to_lock);
  if (!run.owns_lock()) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::mutex queueMu;
  std::deque<OverlayThumbJob> queue(std::make_move_iterator(jobs.begin()), std::make_move_iterator(jobs.end()));
  int made = 0;  // guarded by queueMu
  auto worker = [&] {
    for (;;) {
      OverlayThumbJob job;
      {
        std::lock_guard lock(queueMu);
        if (queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      const fs::path target = dir / job.name;
      std::error_code e;
      // The name changes with the archive's stamp, so a file that exists is taken as done without
      // another look at the archive.
      if (fs::exists(target, e)) continue;
      if (makeThumb(job.zip, job.entry, kOverlayThumbWidth, target)) {
        std::lock_guard lock(queueMu);
        ++made;
      }
    }
  };
  // The calling thread is the other worker. The join comes before `made` is read without the lock,
  // and before the queue both threads use goes out of scope.
  std::thread second(worker);
  worker();
  second.join();
  if (made > 0) logf("Pausenmenü: {} Vorschaubilder für Mod-Fahrzeuge erstellt", made);
}

void writeOverlayData() {
  const std::string dir = overlayDir();
  if (dir.empty()) return;
  const Settings s = getSettings();
  Json settings = Json::object();
  settings.set("accent", s.Accent);
  settings.set("language", s.Language);
  settings.set("animations", s.Animations);
  Json data = Json::object();
  data.set("settings", std::move(settings));
  data.set("levels", levelsData());
  Json vehicles = vehiclesData();
  std::vector<OverlayThumbJob> jobs;
  {
    const GameData& g = gameData();
    std::shared_lock lock(g.mu);
    jobs = addOverlayThumbs(vehicles, g);
  }
  data.set("vehicles", std::move(vehicles));
  const std::string text = data.dump();
  // Detached, so data.json does not wait for the pictures and may name some that are still being
  // made.
  std::thread(makeOverlayThumbs, fs::path(dir) / "thumbs", std::move(jobs)).detach();
  installOverlayFile(fs::path(dir) / "data.json", text);
}

}  // namespace varnix
