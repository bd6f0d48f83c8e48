#include <gtest/gtest.h>

#include "engine/strfcns.h"

namespace harvane {
namespace {

TEST(LineTests, Placeholder) { EXPECT_TRUE(IsQsoLine("QSO: 1")); }

}  // namespace
}  // namespace harvane
