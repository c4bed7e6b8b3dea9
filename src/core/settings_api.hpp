#pragma once
#include "core/http.hpp"
#include "core/settings.hpp"

namespace varnix {

void handleSettings(const Request& req, Response& res);
void handleStatus(const Request& req, Response& res);

// Starts the work that a settings change calls for (menu loader, catalogue,
// translations, performance mode).
void runSettingsFollowUps(const Settings& before, const Settings& after);

inline constexpr const char* kAppVersion = "1.6.3";

}  // namespace varnix
