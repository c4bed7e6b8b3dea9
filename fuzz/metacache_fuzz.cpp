// The catalogue's metadata cache reader: the file lives in the user's data
// folder and may be cut short or damaged. Any bytes must be read without a
// crash, and the member-by-member reader must accept exactly what the
// general reader accepts, with the same tree.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/gamedata.hpp"
#include "core/json_ondemand.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The general reader takes a NUL byte for the end of its input; the
  // member reader is compared with it on the text before the first one.
  const std::string_view upToNul = text.substr(0, text.find('\0'));
  varnix::Json rebuilt = varnix::Json::object();
  const auto members = varnix::Json::parseMembers(
      upToNul, [&](std::string&& key, varnix::Json&& value) { rebuilt.set(key, std::move(value)); });
  const auto whole = varnix::Json::parse(text);
  const bool wholeIsObject = whole && whole->isObject();
  if (members.has_value() != wholeIsObject) std::abort();
  if (wholeIsObject && rebuilt.dump() != whole->dump()) std::abort();

  (void)varnix::ondemand::forEachMember(text, [](std::string_view, varnix::ondemand::od::value value) {
    varnix::MetaEntry entry;
    const auto e = varnix::ondemand::decode(value, entry, 1);
    return e == varnix::ondemand::kWrongType ? simdjson::SUCCESS : e;
  });
  return 0;
}
