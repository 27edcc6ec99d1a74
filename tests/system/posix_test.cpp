// What only POSIX shows: the command line is what main() handed over, in UTF-8.
#include <gtest/gtest.h>

#include "system/fs.h"

namespace n_pov::n_system {
namespace {

TEST(PosixCommandLineTest, KeepsWhatMainHandedOver) {
  char program[] = "/opt/kivo-encoder";
  char argument[] = "D\xC3\xA9j\xC3\xA0 vu.avi";
  char* argv[] = {program, argument};
  SetCommandLineArguments(2, argv);
  const auto arguments = CommandLineArguments();
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0], L"/opt/kivo-encoder");
  EXPECT_EQ(arguments[1], L"D\u00e9j\u00e0 vu.avi");
  SetCommandLineArguments(0, nullptr);
  EXPECT_TRUE(CommandLineArguments().empty());
}

TEST(PosixPathTest, SeparatorAndNullDevice) {
  EXPECT_EQ(kPathSeparator, L'/');
  EXPECT_STREQ(kNullDevice, L"/dev/null");
  EXPECT_TRUE(IsFolder(L"/"));
}

}  // namespace
}  // namespace n_pov::n_system
