// GoogleTest entry for the Win32 test programs. They are linked with -municode like the
// program itself, so the runtime calls wmain; main is here too for a target that drops
// -municode. Natively GoogleTest's own gtest_main is used instead.
#include <gtest/gtest.h>

int wmain(int argc, wchar_t** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
