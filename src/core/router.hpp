#pragma once
// Maps request paths to handlers. Patterns are exact paths, except "/" (every
// path no other pattern takes) and patterns ending in "/" (their sub-tree).
#include <map>
#include <string>

#include "core/http.hpp"

namespace varnix {

class Router {
 public:
  void add(const std::string& pattern, Handler handler);
  void operator()(const Request& req, Response& res) const;

 private:
  std::map<std::string, Handler, std::less<>> exact_;
  std::map<std::string, Handler, std::greater<>> subtrees_;  // longest prefix first
};

}  // namespace varnix
