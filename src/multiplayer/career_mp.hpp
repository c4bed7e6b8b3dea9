#pragma once
// CareerMP, the mod a career server runs: fetched on first use as the
// project's source archive and unpacked into the career resource folder
// (server scripts below "Server", client zips directly in "Client").
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "multiplayer/server_files.hpp"

namespace varnix {

// "Server/CareerMP/careerMP.lua" is there: CareerMP was unpacked completely.
bool careerMPInstalled(const std::filesystem::path& resourceFolder);

// Where the archive comes from (VRNX_CODE_HOST and the build's path) and the
// SHA-256 it must have (empty: the build knows none).
std::expected<ServerDownload, std::string> careerMPDownload();

// Takes from the archive what the server needs and puts it into the folder.
// Entries are unpacked beside the folder first and moved in only when all
// were written, the marker file last, so a failure never leaves a CareerMP
// that looks complete. No entry may land outside the folder.
std::expected<void, std::string> unpackCareerMP(const std::filesystem::path& zip,
                                                const std::filesystem::path& resourceFolder);

// Nothing when CareerMP is there; else downloads it over https (to
// "careermp.zip" beside the folder, removed afterwards) and unpacks it.
// `onDownload` is called once before a download begins, `progress` with 0 to
// 1 during it.
std::expected<void, std::string> ensureCareerMP(const std::filesystem::path& resourceFolder,
                                                const std::function<void()>& onDownload,
                                                const std::function<void(double)>& progress);

}  // namespace varnix
