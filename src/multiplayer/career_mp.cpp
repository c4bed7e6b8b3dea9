#include "multiplayer/career_mp.hpp"
#include "host_settings_build.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <system_error>
#include <vector>

#include "catalogue/archive.hpp"
#include "core/download.hpp"
#include "core/log.hpp"
#include "core/outside_services.hpp"
#include "launch/career_backup.hpp"
#include "platform/platform.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

// The archive of the mod's source is a few megabytes; this leaves room.
constexpr int64_t kCareerMPMaxBytes = int64_t(256) << 20;

const fs::path kMarker = fs::path("Server") / "CareerMP" / "careerMP.lua";

// Removes a folder or file when the scope ends, whichever way it ends.
struct RemoveOnExit {
  fs::path path;
  ~RemoveOnExit() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The part of an entry name the server needs, as a path inside the resource
// folder; none for everything else. Taken are files below the first
// "/Resources/": anything under "Server/", and zips directly in "Client/".
std::optional<fs::path> resourcePart(const std::string& name) {
  if (name.empty() || name.back() == '/' || name.back() == '\\') return std::nullopt;
  const size_t at = name.find("/Resources/");
  if (at == std::string::npos) return std::nullopt;
  const std::string part = name.substr(at + 11);
  const bool server = part.starts_with("Server/");
  const bool clientZip = part.starts_with("Client/") && std::count(part.begin(), part.end(), '/') == 1 &&
                         part.ends_with(".zip");
  if (!server && !clientZip) return std::nullopt;
  if (part.find("..") != std::string::npos) return std::nullopt;
  return safeEntryPath(part);  // no absolute name, drive colon or climb, whatever the separator
}

std::expected<void, std::string> extract(const std::shared_ptr<const Archive>& archive, const ZipEntry& entry,
                                         const fs::path& target) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", target.parent_path().string(), ec.message()));
  auto in = openEntry(archive, entry);
  if (!in) return std::unexpected(in.error());
  auto out = platform::OutputFile::create(target, 0666);
  if (!out) return std::unexpected(out.error());
  std::vector<char> buffer(size_t(1) << 16);
  for (;;) {
    auto n = in->read(buffer.data(), buffer.size());
    if (!n) return std::unexpected(entry.Name + ": " + n.error());
    if (*n == 0) break;
    if (auto put = out->write(std::string_view(buffer.data(), *n)); !put) return put;
  }
  return out->finish();
}

}  // namespace

bool careerMPInstalled(const fs::path& resourceFolder) {
  std::error_code ec;
  return fs::is_regular_file(resourceFolder / kMarker, ec);
}

std::expected<ServerDownload, std::string> careerMPDownload() {
  std::string host = outsideServiceAddress("VRNX_CODE_HOST");
  if (host.empty()) return std::unexpected(std::string("keine Download-Adresse in diesem Build"));
  while (!host.empty() && host.back() == '/') host.pop_back();
  return ServerDownload{host + VRNX_CAREERMP_PATH, VRNX_CAREERMP_SHA256};
}

std::expected<void, std::string> unpackCareerMP(const fs::path& zip, const fs::path& resourceFolder) {
  auto archive = openArchiveUncached(zip.string());
  if (!archive) return std::unexpected(archive.error());

  // Everything is written into a fresh folder beside the resource folder
  // first; a failure there leaves the resource folder as it was.
  const fs::path staging = resourceFolder.parent_path() / (resourceFolder.filename().string() + ".unpack");
  RemoveOnExit cleanup{staging};
  std::error_code ec;
  fs::remove_all(staging, ec);
  std::vector<fs::path> files;
  for (const ZipEntry& entry : (*archive)->entries) {
    const auto part = resourcePart(entry.Name);
    if (!part) {
      if (entry.Name.find("/Resources/") != std::string::npos && entry.Name.back() != '/')
        logf("host server: CareerMP entry skipped: {}", entry.Name);
      continue;
    }
    if (auto written = extract(*archive, entry, staging / *part); !written) {
      fs::remove(staging / *part, ec);
      return std::unexpected(written.error());
    }
    files.push_back(*part);
  }
  if (!fs::is_regular_file(staging / kMarker, ec))
    return std::unexpected(std::string("Das CareerMP-Archiv enthält kein careerMP.lua."));

  // The marker goes in last: until it is there, the next start unpacks again.
  std::stable_partition(files.begin(), files.end(), [](const fs::path& p) { return p != kMarker; });
  for (const fs::path& part : files) {
    const fs::path target = resourceFolder / part;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return std::unexpected(fmt::format("{}: {}", target.parent_path().string(), ec.message()));
    if (auto moved = platform::replaceFile(staging / part, target); !moved) return moved;
  }
  logf("host server: CareerMP unpacked ({} files)", files.size());
  return {};
}

std::expected<void, std::string> ensureCareerMP(const fs::path& resourceFolder,
                                                const std::function<void()>& onDownload,
                                                const std::function<void(double)>& progress) {
  if (careerMPInstalled(resourceFolder)) return {};
  if (onDownload) onDownload();
  auto source = careerMPDownload();
  if (!source) return std::unexpected(source.error());
  const fs::path zip = resourceFolder.parent_path() / "careermp.zip";
  RemoveOnExit cleanup{zip};
  DownloadOptions options;
  options.httpsOnly = true;
  options.maxBytes = kCareerMPMaxBytes;
  options.sha256 = source->sha256;
  if (auto done = download(source->url, zip, progress, options); !done) return done;
  return unpackCareerMP(zip, resourceFolder);
}

}  // namespace varnix
