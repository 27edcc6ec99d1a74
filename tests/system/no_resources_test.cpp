// A program built without embedded resources links and simply finds none.
#include <gtest/gtest.h>

#include "system/file.h"

namespace n_pov::n_system {
namespace {

TEST(NoResourcesTest, EveryLookupGivesAnEmptyRange) {
  for (std::uint32_t id : {105u, 106u, 900u}) {
    const auto lookup = LoadRcData(id);
    EXPECT_EQ(lookup.second.begin, nullptr) << id;
    EXPECT_EQ(lookup.second.end, nullptr) << id;
  }
}

}  // namespace
}  // namespace n_pov::n_system
