#pragma once
// Pieces shared by the two JSON readers.
#include "core/json.hpp"

namespace varnix::json_detail {

// The deepest nesting either reader accepts: trees are walked recursively.
constexpr size_t kMaxDepth = 512;

// A repeated key keeps its first place and its last value.
void foldRepeatedKeys(Json::Object& members);

}  // namespace varnix::json_detail
