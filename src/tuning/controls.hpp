#pragma once
// The game's input maps: every device with its bindings in readable
// categories, and the steering values of a device's own map (angle,
// force-feedback strength and smoothing), behind /api/controls.
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/http.hpp"
#include "core/json.hpp"

namespace varnix {

struct ctlBinding {
  std::string Action;
  std::string Title;
  std::string Category;
  std::string Control;
  bool Custom = false;

  template <class F>
  static void fields(F&& f) {
    f("action", &ctlBinding::Action);
    f("title", &ctlBinding::Title);
    f("category", &ctlBinding::Category);
    f("control", &ctlBinding::Control);
    f("custom", &ctlBinding::Custom);
  }
};

struct ctlDevice {
  std::string ID;
  std::string Name;
  std::string Type;
  std::vector<ctlBinding> Bindings;
  Json Steering;  // null when the device has no steering binding
  bool HasDiff = false;
};
Json toJson(const ctlDevice& device);

// Action id -> (title, category id), from the game's translations.
using ActionTitles = std::map<std::string, std::pair<std::string, std::string>>;
ActionTitles actionTitles(const std::unordered_map<std::string, std::string>& translations);
ActionTitles actionTitles();

// An input map as an object, or nothing when it is missing or unreadable.
std::optional<Json> readInputmap(const std::filesystem::path& path);

std::vector<ctlBinding> collectBindings(const Json& defaults, const Json& difference, const ActionTitles& titles);

std::expected<std::vector<ctlDevice>, std::string> listControls(const std::filesystem::path& gameFolder,
                                                                const std::filesystem::path& userFolder,
                                                                const ActionTitles& titles);

inline constexpr int kAngleMin = 90, kAngleMax = 2520, kFFBMin = 0, kFFBMax = 1000;

struct SteeringRequest {
  std::optional<double> angle, forceCoef, smoothing;
};
// What a steering write did: the values stored, and the values left out
// because they lie outside their range.
struct SteeringResult {
  Json stored = Json::object();
  std::vector<std::string> notApplied;
};
std::expected<SteeringResult, std::string> setSteering(const std::filesystem::path& userFolder,
                                                       const std::string& device, const SteeringRequest& request);

// Held around every read-modify-write of an input map.
std::mutex& controlsLock();

void handleControls(const Request& req, Response& res);

}  // namespace varnix
