#pragma once
// Performance mode for one drive: large mods that the chosen map and vehicle
// do not need are switched off in the game's mod register and switched on
// again afterwards. The way back is written to perf-restore.json before
// anything changes.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace varnix {

inline constexpr uint64_t kLargeModBytes = 20971520;  // 20 MiB

// Serialises apply and restore; taken before the mod register's lock.
std::mutex& perfLock();

std::filesystem::path perfRestoreFile();
std::filesystem::path perfRestoreFile(const std::filesystem::path& dataFolder);

// The archives of the chosen level and vehicle, each when known.
std::vector<std::string> perfKeepFor(const std::string& level, const std::string& model);

// Switches large mods off; nothing happens while an earlier undo is pending.
// Returns the number switched off.
int perfApplyIn(const std::filesystem::path& dataFolder, const std::filesystem::path& modsFolder,
                const std::vector<std::string>& keep);
void perfApply(const std::vector<std::string>& keep);

// Switches them on again; the caller of the Locked form holds perfLock.
// Returns false when an undo is still pending afterwards.
bool perfRestoreLocked(const std::filesystem::path& dataFolder, const std::filesystem::path& modsFolder);
void perfRestore();

// After a start: a drive that the launcher did not see end is undone as soon
// as no game window is left (in the background; returns at once).
void perfRestoreAtStartup();

// Sets a file aside as path + ".broken" (or ".broken.2", ...) so the user can
// still use it by hand; returns the new path, empty when that failed.
std::filesystem::path keepAsBroken(const std::filesystem::path& path);

struct PerfTiming {
  std::chrono::milliseconds windowPoll{3000};
  std::chrono::milliseconds afterWindow{3000};
};
PerfTiming& perfTiming();

}  // namespace varnix
