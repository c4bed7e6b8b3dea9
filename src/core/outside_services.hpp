#pragma once
// Where the outside web services are. Each address is a setting of the build
// (CMakeLists.txt, "Outside services") with one environment override of the
// same name; tests point every one of them at stand-ins on loopback.
#include <span>
#include <string>
#include <string_view>

namespace varnix {

// The environment variable when set and not empty, else the build's setting;
// empty when neither names an address (the feature then contacts nothing).
std::string outsideServiceAddress(std::string_view name);

// Every service name the build knows, for tests and diagnostics.
std::span<const std::string_view> outsideServiceNames();

}  // namespace varnix
