/*
 * Finds a service's address by name, asking the environment before the build's table on every
 * call.
 */
#include "core/outside_services.hpp"

#include <array>
#include <cstdlib>
#include <utility>

#include "outside_services_build.hpp"
#include "platform/system_info.hpp"

namespace varnix {

std::string outsideServiceAddress(std::string_view name) {
  // environmentValue takes a C string, and a string_view need not end in NUL, hence the copy.
  const std::string key(name);
  if (auto env = platform::environmentValue(key.c_str()); env && !env->empty()) return *env;
  for (const auto& [service, address] : kOutsideServiceDefaults) {
    if (service == name) return std::string(address);
  }
  return {};
}

std::span<const std::string_view> outsideServiceNames() {
  // Static because the returned span only points at this array, which must outlive the call.
  static const auto names = [] {
    std::array<std::string_view, kOutsideServiceDefaults.size()> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = kOutsideServiceDefaults[i].first;
    return out;
  }();
  return names;
}

}  // namespace varnix
