#include <charconv>
#include <cmath>
#include <limits>

#include "catalogue/minimap.hpp"

namespace varnix {

Json toJson(F32 f) {
  if (!std::isfinite(f.v)) return Json(static_cast<double>(f.v));
  // The float's shortest digits, read back as a double, print the same
  // digits in the double's shortest form.
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f.v);
  double d = f.v;
  if (ec == std::errc()) std::from_chars(buf, end, d);
  return Json(d);
}

JsonResult fromJson(const Json& j, F32& out, std::string_view where) {
  double d = 0;
  if (auto r = fromJson(j, d, where); !r) return r;
  if (j.isNumber()) out.v = static_cast<float>(d);
  return {};
}

Json minimapJson(const Minimap& m) {
  Json j = toJson(m);
  for (const char* key : {"bounds", "roads", "widths", "spawns"}) {
    Json* list = j.find(key);
    if (list && list->isArray() && list->size() == 0) *list = Json();
  }
  return j;
}

}  // namespace varnix
