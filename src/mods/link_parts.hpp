#pragma once
// The pieces of a web address and of a download's headers that the mod
// installs need.
#include <optional>
#include <string>
#include <string_view>

namespace varnix {

struct LinkParts {
  std::string scheme;  // lower case
  std::string host;    // with the port when one is given
  std::string path;    // undecoded, "" or beginning with "/"
  std::string query;   // after "?", undecoded
};

// nullopt when the text is not an absolute address with a host.
std::optional<LinkParts> parseLink(std::string_view link);

std::string percentDecode(std::string_view s);

// The last element of an address's path, decoded; trailing slashes ignored.
std::string lastPathElement(std::string_view path);

// The file name a Content-Disposition header gives ("filename*" in UTF-8
// before "filename"); empty when none.
std::string dispositionFileName(std::string_view header);

}  // namespace varnix
