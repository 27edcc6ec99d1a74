/*
 * Tests the parameter strings handed to the shell. The path is wrapped in quotes. A path
 * containing a quote, for select, or an empty path, for open-with, yields an empty string.
 */
#include "ui/shell_commands.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(ShellCommands, ShellParametersQuoteThePathAndRefuseEmbeddedQuotes) {
  EXPECT_EQ(OpenWithParameters(L"C:\\a b\\x.mp4"), L"shell32.dll,OpenAs_RunDLL \"C:\\a b\\x.mp4\"");
  EXPECT_EQ(SelectInExplorerParameters(L"C:\\v\\clip.avi"), L"/select,\"C:\\v\\clip.avi\"");
  EXPECT_EQ(SelectInExplorerParameters(L"C:\\v\\x\" /root,C:\\"), L"");
  EXPECT_EQ(OpenWithParameters(L""), L"");
}

}  // namespace
}  // namespace n_pov
