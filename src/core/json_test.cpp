#include <gtest/gtest.h>
#include "core/json.hpp"
TEST(Json, Placeholder) { EXPECT_TRUE(varnix::Json::parse("{}").has_value()); }
