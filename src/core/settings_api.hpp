#pragma once
#include "core/http.hpp"
#include "core/settings.hpp"

namespace varnix {

void handleSettings(const Request& req, Response& res);
void handleStatus(const Request& req, Response& res);

// Starts the work that a settings change calls for (menu loader, catalogue,
// translations, performance mode).
void runSettingsFollowUps(const Settings& before, const Settings& after);

// The launcher's version (core/version.cpp).
extern const char kAppVersion[];

}  // namespace varnix
