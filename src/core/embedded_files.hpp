#pragma once
// The web application's files, compiled into the program at build time.
#include <string_view>
#include <vector>

namespace varnix {

struct EmbeddedFile {
  std::string_view path;  // relative to ui/, with forward slashes
  std::string_view data;
};

const std::vector<EmbeddedFile>& embeddedUiFiles();

}  // namespace varnix
