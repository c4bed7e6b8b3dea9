#pragma once
#include "core/http.hpp"
#include "core/settings.hpp"

namespace varnix {

void handleSettings(const Request& req, Response& res);

// A settings POST larger than this is refused (413): the record itself is a
// few kilobytes.
inline constexpr size_t kMaxSettingsBody = 1u << 20;

// The settings record as the API shows it: the stored BeamMP keys as empty
// texts, with "hasAuthKey" and "hasAutoKey" telling whether one is stored.
Json settingsAnswer(const Settings& s);
void handleStatus(const Request& req, Response& res);

// Starts the work that a settings change calls for (menu loader, catalogue,
// translations, performance mode).
void runSettingsFollowUps(const Settings& before, const Settings& after);

// The launcher's version (core/version.cpp).
extern const char kAppVersion[];

}  // namespace varnix
