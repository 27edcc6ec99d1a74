// t_PageBuffer: zero-filled pages of one owner, and pages given back to the system.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "system/file.h"
#include "system/pages.h"

namespace n_pov::n_system {
namespace {

TEST(PageBufferTest, ZeroFilledSingleOwnerBlock) {
  t_PageBuffer buffer(100000);
  ASSERT_NE(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Size(), 100000u);
  for (std::size_t i = 0; i < buffer.Size(); ++i) ASSERT_EQ(buffer.Data()[i], 0) << i;
  buffer.Data()[99999] = 1;
  t_PageBuffer moved(std::move(buffer));
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(moved.Data()[99999], 1);
  moved.Allocate(10);
  EXPECT_EQ(moved.Data()[0], 0);
  moved.Release();
  EXPECT_EQ(moved.Data(), nullptr);
  EXPECT_EQ(moved.Size(), 0u);
}

// Only the whole pages inside a range go; partial pages at either end keep their bytes,
// and ranges reaching past the block are cut at its end.
TEST(PageBufferTest, DiscardLeavesEveryByteOutsideTheWholePagesItCovers) {
  const std::size_t page = PageSize();
  t_PageBuffer buffer(page * 4);
  std::memset(buffer.Data(), 0xAB, buffer.Size());
  buffer.Discard(100, page * 2);           // page 1 only
  buffer.Discard(page * 3 + 1, page * 9);  // no whole page left in it
  buffer.Discard(page * 9, page);          // beyond the block
  for (std::size_t i = 0; i < buffer.Size(); ++i) {
    if (i >= page && i < page * 2) continue;
    ASSERT_EQ(buffer.Data()[i], 0xAB) << i;
  }
  t_PageBuffer empty;
  empty.Discard(0, page);  // nothing to give back
}

TEST(PageBufferTest, FailedAllocationIsBadAllocation) {
  try {
    t_PageBuffer huge(std::numeric_limits<std::size_t>::max() - 65535);
    FAIL() << "allocated";
  } catch (const std::bad_alloc& failure) {
    EXPECT_STREQ(failure.what(), "bad allocation");
  }
}

}  // namespace
}  // namespace n_pov::n_system
