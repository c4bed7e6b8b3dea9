/*
 * Receives mod archives from a byte source, a local file or a link and puts them into the mods
 * folder. Each way creates a StagedMod, feeds its sink piece by piece and then calls place, which
 * checks the finished file and renames it. Until that rename succeeds the bytes sit in a part file
 * that the destructor removes, so an early return needs no cleanup of its own. The overloads
 * without a folder use modsDir(). Picking a mod's picture from its archive is done here too.
 */
#include "mods/mod_install.hpp"

#include <fmt/format.h>

#include <atomic>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

#include "catalogue/catalogue.hpp"
#include "catalogue/detect.hpp"
#include "core/http_client.hpp"
#include "core/log.hpp"
#include "core/settings.hpp"
#include "core/text.hpp"
#include "mods/link_parts.hpp"
#include "mods/mod_actions.hpp"
#include "mods/moddb.hpp"
#include "platform/platform.hpp"
#include "platform/process_id.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// Whole GiB are shown as such, other sizes in MiB rounded down: 8589934592 gives "8 GiB",
// 1610612736 (one and a half GiB) gives "1536 MiB".
std::string sizeText(int64_t bytes) {
  if (bytes >= (int64_t(1) << 30) && bytes % (int64_t(1) << 30) == 0) return fmt::format("{} GiB", bytes >> 30);
  return fmt::format("{} MiB", bytes >> 20);
}

}  // namespace

// Zero and negative settings both fall back to 8 GiB.
int64_t modSizeLimit() {
  const int64_t setting = getSettings().ModMaxBytes;
  return setting > 0 ? setting : int64_t(8) << 30;
}

// Lives on the heap, so its address stays the same when the StagedMod is moved; the sink relies on
// that.
struct StagedMod::State {
  fs::path folder;
  fs::path part;
  std::optional<platform::OutputFile> file;
  int64_t limit = 0;
  int64_t written = 0;
  std::string error;
  bool placed = false;
};

const std::string& StagedMod::sinkError() const { return state_->error; }
int64_t StagedMod::size() const { return state_->written; }
const fs::path& StagedMod::partPath() const { return state_->part; }

// A moved-from object has no state, and a placed file is no longer its own to delete. In the other
// cases the part file goes, and an error while removing it is ignored because a destructor has
// nobody to report it to.
StagedMod::~StagedMod() {
  if (!state_ || state_->placed) return;
  state_->file.reset();  // closed before it is removed
  std::error_code ec;
  fs::remove(state_->part, ec);
}

std::expected<StagedMod, std::string> StagedMod::create(const fs::path& modsFolder, int64_t limit) {
  if (modsFolder.empty()) return std::unexpected(kUserFolderMissing);
  std::error_code ec;
  fs::create_directories(modsFolder, ec);
  if (ec) return std::unexpected(ec.message());
  // Two installs of the same name at once each get their own file.
  static std::atomic<uint64_t> counter{0};
  StagedMod staged;
  staged.state_ = std::make_unique<State>();
  staged.state_->folder = modsFolder;
  // The part file lies in the target folder itself, so placing it is a rename within one folder.
  // The process id keeps two running programs apart, the counter two installs inside one.
  staged.state_->part =
      modsFolder / fmt::format(".varnix-install-{}-{}.part", platform::currentProcessId(), counter.fetch_add(1));
  staged.state_->limit = limit;
  auto file = platform::OutputFile::create(staged.state_->part, 0666);
  if (!file) return std::unexpected(file.error());
  staged.state_->file.emplace(std::move(*file));
  return staged;
}

// The returned function holds a bare pointer to the state, so it must not be called once the
// StagedMod is gone. After place has closed the file it answers false without setting an error.
ByteSink StagedMod::sink() {
  return [state = state_.get()](std::string_view piece) {
    if (!state->file) return false;
    // Counted before the write, so the piece that breaks the limit never reaches the disk; size()
    // then includes that refused piece. A limit of 0 or less means no cap.
    state->written += static_cast<int64_t>(piece.size());
    if (state->limit > 0 && state->written > state->limit) {
      state->error = "Die Datei ist zu groß (höchstens " + sizeText(state->limit) + ").";
      return false;
    }
    if (auto w = state->file->write(piece); !w) {
      state->error = w.error();
      return false;
    }
    return true;
  };
}

// The order matters: the file is finished and closed before it is checked, and checked before it
// may replace anything, so a bad download leaves an installed mod of that name untouched. It can
// succeed only once, since the file is gone from the state afterwards.
std::expected<std::string, std::string> StagedMod::place(std::string_view wishedName) {
  if (!state_->file) return std::unexpected(std::string("Datei bereits abgeschlossen"));
  if (auto done = state_->file->finish(); !done) return std::unexpected(done.error());
  state_->file.reset();
  if (!OpenArchiveNoCache(state_->part.string())) return std::unexpected(kNotAZip);
  const std::string name = safeZipName(wishedName);
  const fs::path target = state_->folder / name;
  // Installs move their files into place one at a time: Windows refuses to
  // replace a file while another replacement of it is under way.
  static std::mutex placing;
  std::lock_guard lock(placing);
  // An older archive of that name held open by the cache must not block the replacement.
  closeArchive(target.string());
  if (auto moved = platform::replaceFile(state_->part, target); !moved) return std::unexpected(moved.error());
  // Set only after the move; the earlier returns leave it false, and the destructor then removes
  // the part file.
  state_->placed = true;
  logf("mod installed: {}", target.string());
  return name;
}

std::expected<std::string, std::string> installModReader(const fs::path& modsFolder, const ByteSource& source,
                                                         std::string_view wishedName) {
  auto staged = StagedMod::create(modsFolder, modSizeLimit());
  if (!staged) return std::unexpected(staged.error());
  auto copied = source(staged->sink());
  // Asked before the source's own result: a source that was stopped only knows that it was
  // stopped, while the sink knows why. It also catches a source that ignored the refusal and
  // reported success.
  if (!staged->sinkError().empty()) return std::unexpected(staged->sinkError());
  if (!copied) return std::unexpected(copied.error());
  return staged->place(wishedName);
}

std::expected<std::string, std::string> installModReader(const ByteSource& source, std::string_view wishedName) {
  return installModReader(modsDir(), source, wishedName);
}

std::expected<std::string, std::string> installModFile(const fs::path& modsFolder, const fs::path& file) {
  std::ifstream input(file, std::ios::binary);
  if (!input) return std::unexpected(fmt::format("{} kann nicht gelesen werden", file.string()));
  ByteSource source = [&](const ByteSink& sink) -> std::expected<void, std::string> {
    std::string buffer(size_t(1) << 20, '\0');
    while (input) {
      // The last read usually comes up short and sets the fail state, yet its bytes count: a file
      // of 2.5 MiB arrives as 1, 1 and 0.5 MiB. That is why gcount is looked at before the loop
      // tests the stream again.
      input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
      const auto n = static_cast<size_t>(input.gcount());
      if (n > 0 && !sink(std::string_view(buffer.data(), n))) return std::unexpected(std::string("Kopieren abgebrochen"));
    }
    // Reaching the end also ends the loop, so only `bad` tells a real read error from a normal
    // finish.
    if (input.bad()) return std::unexpected(fmt::format("{} kann nicht gelesen werden", file.string()));
    return {};
  };
  return installModReader(modsFolder, source, file.filename().string());
}

std::expected<std::string, std::string> installModFile(const fs::path& file) { return installModFile(modsDir(), file); }

std::expected<std::string, std::string> installModURL(const fs::path& modsFolder, std::string_view link) {
  std::string_view trimmed = link;
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.front()))) trimmed.remove_prefix(1);
  while (!trimmed.empty() && std::isspace(static_cast<unsigned char>(trimmed.back()))) trimmed.remove_suffix(1);
  const auto parts = parseLink(trimmed);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
    return std::unexpected(std::string("Ungültige URL"));
  }
  auto staged = StagedMod::create(modsFolder, modSizeLimit());
  if (!staged) return std::unexpected(staged.error());
  HttpClientRequest req{.url = std::string(trimmed),
                        .timeout = std::chrono::seconds(1800),
                        .stallTimeout = std::chrono::seconds(120),
                        .maxBody = modSizeLimit()};
  // The body goes straight into the part file, so a large mod is not held in memory.
  req.onBody = staged->sink();
  auto res = httpRequest(req);
  if (!staged->sinkError().empty()) return std::unexpected(staged->sinkError());
  if (!res) {
    // The client has a size limit of its own besides the sink's; its error is turned into a
    // message of the same kind.
    if (res.error() == kBodyTooLarge) {
      return std::unexpected("Die Datei ist zu groß (höchstens " + std::to_string(modSizeLimit() >> 20) + " MiB).");
    }
    return std::unexpected(res.error());
  }
  // Whatever another answer put into the part file disappears with `staged`.
  if (res->status != 200) return std::unexpected(fmt::format("Download fehlgeschlagen (HTTP {})", res->status));
  // The name in the header wins over the one in the link. With neither usable, as for a link that
  // ends at the host, "mod.zip" is taken.
  std::string name = lastPathElement(parts->path);
  if (auto fromHeader = dispositionFileName(res->header("Content-Disposition")); !fromHeader.empty()) {
    name = fromHeader;
  }
  if (name.empty() || name == "/" || name == ".") name = "mod.zip";
  return staged->place(name);
}

std::expected<std::string, std::string> installModURL(std::string_view link) {
  return installModURL(modsDir(), link);
}

// Looks for the icon under the mod's own id first, jpg before png. Failing that, it goes through
// the entries once: the first mod_info icon.jpg wins at once, otherwise the first level preview or
// default vehicle picture is returned. Names are compared in lower case but returned as stored, so
// the result can be looked up in the archive.
std::string modIconEntry(const Archive& archive, const std::string& modID) {
  if (!modID.empty()) {
    for (const char* file : {"icon.jpg", "icon.png"}) {
      const std::string name = "mod_info/" + modID + "/" + file;
      if (archive.find(name)) return name;
    }
  }
  std::string fallback;
  for (const ZipEntry& entry : archive.entries) {
    const std::string name = lowerAscii(entry.Name);
    if (name.starts_with("mod_info/") && name.ends_with("icon.jpg")) return entry.Name;
    // The search goes on after a fallback is found, because a mod_info icon further down still
    // beats it.
    if (!fallback.empty()) continue;
    // Two slashes mean directly inside the level's or vehicle's folder: levels/x/preview.jpg
    // counts, levels/x/sub/preview.jpg does not.
    const auto slashes = std::count(name.begin(), name.end(), '/');
    if (slashes != 2) continue;
    if (name.starts_with("levels/") && name.find("preview") != std::string::npos &&
        (name.ends_with(".jpg") || name.ends_with(".png"))) {
      fallback = entry.Name;
    } else if (name.starts_with("vehicles/") && (name.ends_with("/default.jpg") || name.ends_with("/default.png"))) {
      fallback = entry.Name;
    }
  }
  return fallback;
}

void rescanContent() { reloadCatalogue(); }

}  // namespace varnix
