#include "core/router.hpp"

namespace varnix {

void Router::add(const std::string& pattern, Handler handler) {
  if (pattern.ends_with('/')) {
    subtrees_[pattern] = std::move(handler);
  } else {
    exact_[pattern] = std::move(handler);
  }
}

void Router::operator()(const Request& req, Response& res) const {
  // A NUL or other control character in a decoded path names no file and no
  // endpoint; passed on, it would cut a file name short behind every check.
  if (hasControlCharacter(req.path)) return writeNotFound(res);
  if (auto it = exact_.find(req.path); it != exact_.end()) return it->second(req, res);
  // Reverse order visits "/game/" before "/"; the first prefix that matches wins.
  for (const auto& [prefix, handler] : subtrees_) {
    if (req.path.starts_with(prefix)) return handler(req, res);
  }
  writeNotFound(res);
}

}  // namespace varnix
