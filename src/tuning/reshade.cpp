// The files ReShade and the upscaler add-on read: the preset with its CAS
// sharpening and dlss5-feed.cfg.
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <system_error>

#include "core/files.hpp"
#include "core/text.hpp"
#include "tuning/gamesettings.hpp"
#include "tuning/ini.hpp"
#include "tuning/upscaler.hpp"

namespace varnix {

namespace fs = std::filesystem;

namespace {

std::string damaged(const fs::path& path) {
  return fmt::format("{} ist beschädigt und wird nicht überschrieben", path.filename().string());
}

// The whole text must be a number: "0.5" is read, "0.5x" gives nullopt. from_chars ignores the
// locale, so the decimal sign is a point everywhere.
std::optional<double> number(const std::string& text) {
  double d = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, d);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return d;
}

// Splits the Techniques list at commas and trims each part. Empty parts are kept, so "A," gives
// "A" and "", and a missing list gives one empty item; callers have to expect them.
std::vector<std::string> techniqueItems(const std::vector<std::string>& lines) {
  std::vector<std::string> items;
  const std::string list = iniGet(lines, "", "Techniques").value_or("");
  size_t start = 0;
  while (start <= list.size()) {
    size_t comma = list.find(',', start);
    if (comma == std::string::npos) comma = list.size();
    items.push_back(std::string(trimAscii(std::string_view(list).substr(start, comma - start))));
    start = comma + 1;
  }
  return items;
}

std::string join(const std::vector<std::string>& lines, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += sep;
    out += lines[i];
  }
  return out;
}

}  // namespace

std::expected<void, std::string> rewriteGameTextFile(const fs::path& path, const std::string& text) {
  std::error_code ec;
  // A dangling link or an unreadable path counts as existing, so it fails at the read below and is
  // not written over.
  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
    auto old = readFile(path);
    if (!old) return std::unexpected(old.error());
    // A text file never holds a NUL byte; such a file is not ours to rewrite.
    if (old->find('\0') != std::string::npos) return std::unexpected(damaged(path));
    // Leaving before the backup matters: otherwise a rewrite with equal text would replace the
    // older backup by a copy of the current file.
    if (*old == text) return {};
    // The suffix is appended to the full name, giving ReShadePreset.ini.launcher-backup beside the
    // original. It holds the text from before the latest change, not the first one.
    fs::path backup = path;
    backup += ".launcher-backup";
    (void)writeFileSafe(backup, *old, 0644);
  }
  return writeFileSafe(path, text, 0644);
}

// Takes the first PresetPath= line of ReShade.ini. A missing file, a missing line or an empty
// value leads to ReShadePreset.ini in the same folder.
fs::path reshadePresetPath(const fs::path& bin) {
  const fs::path fallback = bin / "ReShadePreset.ini";
  auto text = readFile(bin / "ReShade.ini");
  if (!text) return fallback;
  size_t start = 0;
  while (start <= text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    const std::string line = std::string(trimAscii(std::string_view(*text).substr(start, end - start)));
    // Advanced before the tests below, so that continue moves on to the next line.
    start = end + 1;
    if (!line.starts_with("PresetPath=")) continue;
    // 11 is the length of "PresetPath=".
    std::string rest = std::string(trimAscii(std::string_view(line).substr(11)));
    if (rest.empty()) return fallback;
    // The file uses Windows separators. On Linux, .\presets\My.ini becomes ./presets/My.ini, is
    // joined to bin and normalised to bin/presets/My.ini.
    std::replace(rest.begin(), rest.end(), '\\', '/');
    fs::path p(rest);
    if (!p.is_absolute()) p = bin / p;
    return p.lexically_normal().make_preferred();
  }
  return fallback;
}

namespace {

// Depth first, each folder's entries in name order, as a walk of the tree.
fs::path findCASBelow(const fs::path& dir) {
  std::error_code ec;
  std::vector<fs::directory_entry> entries;
  // An error ends the listing without an exception; a folder that cannot be opened counts as
  // empty.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  // Directory order is unspecified. Sorting makes the same copy win each time when several folders
  // hold a cas.fx.
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    std::error_code typeError;
    // A folder is searched at its place in the order and is not itself a match, whatever its name.
    if (entry.is_directory(typeError)) {
      if (fs::path found = findCASBelow(entry.path()); !found.empty()) return found;
      continue;
    }
    std::string name = entry.path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "cas.fx") return entry.path();
  }
  return {};
}

}  // namespace

fs::path findCAS(const fs::path& bin) {
  std::error_code ec;
  // An empty path is the answer for "not installed", and both fsrState and writeFSR test for it.
  if (bin.empty() || !fs::is_directory(bin / "reshade-shaders", ec)) return {};
  return findCASBelow(bin / "reshade-shaders");
}

Json fsrState(const fs::path& bin) {
  Json fsr = Json::object();
  bool enabled = false;
  // These values are reported when CAS is missing, when the preset lacks the key, or when its text
  // is not a number.
  double sharpening = 0.6, contrast = 0;
  const bool available = !findCAS(bin).empty();
  if (available) {
    const std::vector<std::string> lines = iniLines(reshadePresetPath(bin));
    for (const std::string& item : techniqueItems(lines)) enabled = enabled || item == kCASTechnique;
    if (auto v = iniGet(lines, "CAS.fx", "Sharpening")) sharpening = number(*v).value_or(sharpening);
    if (auto v = iniGet(lines, "CAS.fx", "Contrast")) contrast = number(*v).value_or(contrast);
  }
  fsr.set("available", available);
  fsr.set("enabled", enabled);
  fsr.set("sharpening", sharpening);
  fsr.set("contrast", contrast);
  return fsr;
}

std::expected<void, std::string> writeFSR(const fs::path& bin, const fsrPatch& patch) {
  // Checked first, so a preset is not created or changed for an effect that is not there.
  if (findCAS(bin).empty()) return std::unexpected(std::string(kCASMissing));
  const fs::path path = reshadePresetPath(bin);
  std::error_code ec;
  std::vector<std::string> lines;
  // A preset that does not exist yet is no error: the edit starts from no lines and the write
  // creates the file.
  if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
    auto old = readFile(path);
    if (!old) return std::unexpected(old.error());
    if (old->find('\0') != std::string::npos) return std::unexpected(damaged(path));
    lines = iniLines(path);
  }
  // Compared as lines at the end, because the join uses CRLF: by its bytes, a file with plain LF
  // would look changed even when no setting is.
  const std::vector<std::string> before = lines;
  // Unset leaves the list alone, false removes CAS and true puts it last.
  if (patch.Enabled) {
    std::vector<std::string> kept;
    for (std::string& item : techniqueItems(lines)) {
      // Dropping blanks and every CAS entry before adding one keeps it from appearing twice:
      // "A,,B" turned on becomes A, B and then CAS.
      if (!item.empty() && item != kCASTechnique) kept.push_back(std::move(item));
    }
    if (*patch.Enabled) kept.push_back(kCASTechnique);
    lines = iniSet(std::move(lines), "", "Techniques", join(kept, ","));
  }
  const auto clamp01 = [](double d) { return std::clamp(d, 0.0, 1.0); };
  if (patch.Sharpening) {
    // Limited to 0 to 1 and written with six decimals: 1.5 is stored as 1.000000, 0.6 as 0.600000.
    lines = iniSet(std::move(lines), "CAS.fx", "Sharpening", fmt::format("{:.6f}", clamp01(*patch.Sharpening)));
  }
  if (patch.Contrast) {
    lines = iniSet(std::move(lines), "CAS.fx", "Contrast", fmt::format("{:.6f}", clamp01(*patch.Contrast)));
  }
  if (lines == before) return {};  // nothing changes: the file and its backup stay
  return rewriteGameTextFile(path, join(lines, "\r\n"));
}

std::expected<void, std::string> writeDlssCfg(const fs::path& path,
                                              const std::vector<std::pair<std::string, std::string>>& values) {
  KVFile kv = readKV(path);
  // The file is not created here; without it there is nothing to configure.
  if (!kv.opened) return std::unexpected(std::string("dlss5-feed.cfg nicht gefunden"));
  // A line too long to read would be lost by the rewrite.
  if (!kv.complete) return std::unexpected(damaged(path));
  // Other keys in a request are ignored, while other keys already in the file are written back
  // unchanged.
  static const std::set<std::string> known{"enabled", "work_resolution", "preset"};
  bool changed = false;
  for (const auto& [key, raw] : values) {
    if (!known.contains(key)) continue;
    std::string value;
    // A line break inside a value would start a new line in the file. Without it, "1\npreset=x"
    // stays one value, "1preset=x".
    for (char c : raw) {
      if (c != '\r' && c != '\n') value += c;
    }
    value = trimAscii(value);
    auto old = kv.values.find(key);
    if (old != kv.values.end() && old->second == value) continue;
    // keys holds the order of the file and values the contents. The text is built from keys, so a
    // new key missing there would not be written.
    if (old == kv.values.end()) kv.keys.push_back(key);
    kv.values[key] = value;
    changed = true;
  }
  if (!changed) return {};  // nothing changes: the file and its backup stay
  std::string text;
  for (const std::string& key : kv.keys) text += key + "=" + kv.values[key] + "\n";
  return rewriteGameTextFile(path, text);
}

}  // namespace varnix
