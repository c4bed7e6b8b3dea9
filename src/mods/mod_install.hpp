#pragma once
// Putting new mod archives into the mods folder: from an upload, a local
// file, a link or the repository. Every way writes to a private temporary
// file, proves it is a readable zip, and only then puts it in place.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "catalogue/archive.hpp"

namespace varnix {

// Where the bytes come from: hands every piece to the sink (which answers
// false to stop) and reports a failure of its own as the error.
using ByteSink = std::function<bool(std::string_view)>;
using ByteSource = std::function<std::expected<void, std::string>(const ByteSink& sink)>;

inline constexpr const char* kNotAZip = "Die Datei ist kein gültiges ZIP-Archiv";

// The largest mod accepted (the `modMaxBytes` setting; 8 GiB when unset).
int64_t modSizeLimit();

// A mod file being received: a private ".part" file in the mods folder that
// is removed unless `placeMod` puts it in place.
class StagedMod {
 public:
  static std::expected<StagedMod, std::string> create(const std::filesystem::path& modsFolder, int64_t limit);
  StagedMod(StagedMod&&) noexcept = default;
  StagedMod& operator=(StagedMod&&) noexcept = default;
  ~StagedMod();

  ByteSink sink();
  // The error that made the sink refuse (a write error or the size cap).
  const std::string& sinkError() const;
  int64_t size() const;
  const std::filesystem::path& partPath() const;

  // Flushes the file, checks it is a zip and renames it to the safe form of
  // `wishedName`, replacing a mod of that name; the stored file name.
  std::expected<std::string, std::string> place(std::string_view wishedName);

 private:
  struct State;
  StagedMod() = default;
  std::unique_ptr<State> state_;
};

std::expected<std::string, std::string> installModReader(const std::filesystem::path& modsFolder,
                                                         const ByteSource& source, std::string_view wishedName);
std::expected<std::string, std::string> installModReader(const ByteSource& source, std::string_view wishedName);

std::expected<std::string, std::string> installModFile(const std::filesystem::path& modsFolder,
                                                       const std::filesystem::path& file);
std::expected<std::string, std::string> installModFile(const std::filesystem::path& file);

std::expected<std::string, std::string> installModURL(const std::filesystem::path& modsFolder, std::string_view link);
std::expected<std::string, std::string> installModURL(std::string_view link);

// The archive entry to show as a mod's picture; empty when none fits.
std::string modIconEntry(const Archive& archive, const std::string& modID);

// Marks the catalogue stale and scans it again in the background.
void rescanContent();

}  // namespace varnix
