// The names the task log and the console program print for the preset's value codes.
#include <gtest/gtest.h>

#include <string>

#include "app/configuration.h"

namespace n_pov {
namespace {

TEST(ValueNames, EveryCodeAndTheFallbacks) {
  // 0 is RGB and 1 is YCbCr. Subsampling 0, 1 and 2 are 4:4:4, 4:2:2 and 4:2:0. The standard maps
  // 0, 1 and 2 to bt601, bt709 and bt2020, while both -1 and 255 print "auto".
  EXPECT_EQ(std::wstring(ColorSpaceName(0)) + L"," + ColorSpaceName(1), L"RGB,YCbCr");
  EXPECT_EQ(
      std::wstring(SubsamplingName(0)) + L"," + SubsamplingName(1) + L"," + SubsamplingName(2),
      L"4:4:4,4:2:2,4:2:0");
  EXPECT_EQ(std::wstring(StandardName(0)) + L"," + StandardName(1) + L"," + StandardName(-1) +
                L"," + StandardName(2) + L"," + StandardName(255),
            L"bt601,bt709,auto,bt2020,auto");
  EXPECT_EQ(std::wstring(RangeName(0)) + L"," + RangeName(1), L"TV,PC");
  std::wstring methods;
  // The loop runs one past the seven named methods, so 7 shows the "unknown" fallback. kNotDerived
  // gives the same fallback.
  for (unsigned i = 0; i <= 7; ++i) {
    methods += std::wstring(ResizeMethodName(static_cast<t_ResizeMethod>(i))) + L" ";
  }
  EXPECT_EQ(methods, L"point linear bicubic gauss sinc lanczos spline unknown ");
  EXPECT_STREQ(ResizeMethodName(static_cast<t_ResizeMethod>(kNotDerived)), L"unknown");
}

}  // namespace
}  // namespace n_pov
