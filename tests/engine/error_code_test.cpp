// The error texts of the log and the status column.
#include <gtest/gtest.h>

#include "engine/error_code.h"

namespace n_pov {
namespace {

TEST(ErrorCodes, MessagesAndStatusText) {
  EXPECT_STREQ(ErrorMessage(kErrorUnknown), L"unknown error");
  EXPECT_STREQ(ErrorMessage(kErrorNoVideo), L"source file contains no suitable video streams");
  EXPECT_STREQ(ErrorMessage(kErrorLaunchProxy), L"failed to launch ZIZivav");
  EXPECT_STREQ(ErrorMessage(kErrorProxyVideo), L"ZIZivav failed to transfer video stream");
  EXPECT_STREQ(ErrorMessage(kErrorSourceNotRegular), L"source file is not a regular file");
  EXPECT_STREQ(ErrorMessage(kErrorPlaceResult),
               L"failed to place the results, older results are kept");
  EXPECT_STREQ(ErrorMessage(kErrorResultReplacesSource),
               L"the result would replace a source of the queue");
  // kErrorCodeCount is one past the last code. It and any larger value get the short "unknown",
  // not the "unknown error" text that kErrorUnknown has.
  EXPECT_STREQ(ErrorMessage(static_cast<ErrorCode>(kErrorCodeCount)), L"unknown");
  EXPECT_STREQ(ErrorMessage(static_cast<ErrorCode>(0xFFFFFFFFu)), L"unknown");
  // A detail of zero adds nothing to the message. A nonzero detail is appended in spaced
  // parentheses, and the largest 32-bit value prints unsigned as 4294967295.
  EXPECT_EQ(FailureStatusText(kErrorSourceMissing, 0), L"source file does not exist");
  EXPECT_EQ(FailureStatusText(kErrorHardLink, 2), L"failed to create a hard link ( 2 )");
  EXPECT_EQ(FailureStatusText(kErrorX264, 4294967295u), L"x264 returned an error ( 4294967295 )");
}

}  // namespace
}  // namespace n_pov
