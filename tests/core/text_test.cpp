#include <gtest/gtest.h>

#include "core/text.h"

namespace velmora {
namespace {
TEST(LineBuffer, Placeholder) { EXPECT_EQ(LineBuffer().Count(), 0u); }
}  // namespace
}  // namespace velmora
