// User copies beside the program, found by UnpackTools through the real ModuleFolder(). This
// program is built into a folder of its own, and everything it places there is removed again.
// One test case only: the cases of a program run as parallel processes, and they would share
// that folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "system/file.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"
#include "tests/tools/archive_fixtures.h"
#include "tests/tools/embedded_inputs.h"
#include "tools/tool_archive.h"

namespace n_pov {
namespace {

namespace fs = std::filesystem;

class t_PlacedBesideProgram {
 public:
  ~t_PlacedBesideProgram() {
    std::error_code ignored;
    for (const auto& p : placed_) fs::remove_all(p, ignored);
  }
  fs::path Add(const fs::path& p) {
    placed_.push_back(p);
    return p;
  }

 private:
  std::vector<fs::path> placed_;
};

TEST(UnpackToolsBesideProgram, UserCopiesOfRowsZeroToFiveWinProxyAndLibrariesNever) {
  const fs::path program = fs::path(n_system::ModuleFolder());
  t_PlacedBesideProgram placed;
  const n_test::t_Bytes userCopy = {'u', 's', 'e', 'r'};
  n_test::WriteBytes(placed.Add(program / kToolNames[kToolX265_10]), userCopy);
  fs::create_directory(placed.Add(program / kToolNames[kToolMuxer]));
  for (std::size_t i = kToolProxy; i < kToolCount; ++i) {
    n_test::WriteBytes(placed.Add(program / kToolNames[i]), userCopy);
  }

  n_test::t_ScratchFolder temp;
  ToolSet tools;
  ASSERT_TRUE(UnpackTools(tools, temp.Wide()));
  ASSERT_EQ(tools.size(), kToolCount);
  for (std::size_t i = 0; i < kToolCount; ++i) {
    SCOPED_TRACE(i);
    const bool user = i == kToolX265_10 || i == kToolMuxer;
    EXPECT_EQ(tools[i], (user ? n_system::ModuleFolder() : temp.Wide()) + kToolNames[i]);
    EXPECT_EQ(fs::exists(temp.Path() / kToolNames[i]), !user);
    if (i >= kToolProxy) {
      const auto input =
          n_system::LoadRcData(n_test::kFirstInputResource + static_cast<std::uint32_t>(i));
      ASSERT_NE(input.second.begin, nullptr);
      EXPECT_EQ(n_test::ReadByteVector(temp.Path() / kToolNames[i]),
                n_test::t_Bytes(input.second.begin, input.second.end));
    }
  }
  EXPECT_EQ(n_test::ReadByteVector(program / kToolNames[kToolX265_10]), userCopy);
}

}  // namespace
}  // namespace n_pov
