// The whole path as the program takes it: the archive packed by kivo-archive-writer at build
// time, embedded in this test program as resource 106, unpacked by UnpackTools. Resources
// 201..211 hold the writer's eleven input files for comparison (the empty row has none).
#include <gtest/gtest.h>

#include <filesystem>

#include "system/file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/archive_fixtures.h"
#include "tests/tools/embedded_inputs.h"
#include "tools/tool_archive.h"

namespace n_pov {
namespace {

TEST(UnpackTools, UnpacksTheEmbeddedArchiveIntoTheFolder) {
  n_test::t_ScratchFolder temp;
  ToolSet tools(3, L"stale");
  ASSERT_TRUE(UnpackTools(tools, temp.Wide()));
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tools[i], temp.Wide() + kToolNames[i]);
    n_test::t_Bytes expected;
    if (i != n_test::kEmptyInputRow) {
      const auto input =
          n_system::LoadRcData(n_test::kFirstInputResource + static_cast<std::uint32_t>(i));
      ASSERT_NE(input.second.begin, nullptr);
      expected.assign(input.second.begin, input.second.end);
    }
    EXPECT_EQ(n_test::ReadByteVector(temp.Path() / kToolNames[i]), expected);
  }
}

}  // namespace
}  // namespace n_pov
