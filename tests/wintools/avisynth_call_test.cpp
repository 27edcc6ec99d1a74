// The Windows calls of the proxy's AviSynth binding (bundle/zizivav/win32/avisynth_platform.h). In
// 32-bit builds the thunk: calls reach functions of either calling convention with their arguments
// intact, 64-bit and 8-byte struct arguments included, results come back from EAX and
// EDX:EAX, and the caller's stack is as it was afterwards, whichever side removed the
// arguments. In 64-bit builds, where there is one convention, the same calls with AVS_Value
// 16 bytes long (passed and returned through memory).
#include <gtest/gtest.h>

#include <cstdint>

#include "bundle/zizivav/avisynth_api.h"

using namespace n_pov::n_proxy;

namespace {

#if defined(__i386__)
#define KIVO_CDECL __attribute__((cdecl, noinline))
#define KIVO_STDCALL __attribute__((stdcall, noinline))
#else
#define KIVO_CDECL __attribute__((noinline))
#define KIVO_STDCALL __attribute__((noinline))
#endif

extern "C" {
KIVO_CDECL int CdeclSum(int a, std::int64_t b, int c) {
  return static_cast<int>(a + b * 10 + c * 100);
}
KIVO_STDCALL int StdcallSum(int a, std::int64_t b, int c) {
  return static_cast<int>(a + b * 10 + c * 100);
}
KIVO_STDCALL AVS_Value StdcallValue(AVS_Value in, int add) {
  AVS_Value out = in;
  out.d.integer += add;
  out.array_size = 7;
  return out;
}
KIVO_CDECL AVS_Value CdeclValue(AVS_Value in, int add) { return StdcallValue(in, add); }
KIVO_STDCALL const char* StdcallText(const char* text) { return text + 1; }
KIVO_CDECL void CdeclNothing(int*) {}
}

static_assert(sizeof(AVS_Value) == (sizeof(void*) == 8 ? 16 : 8),
              "AVS_Value as the binding expects it");

template <typename R, typename... A>
R Call(const void* function, A... args) {
  return AvsCall<R, A...>(function, args...);
}

TEST(AviSynthCall, EitherConvention) {
  // Many calls in a row: a stack pointer left off by one call would show in the next ones.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(
        Call<int>(reinterpret_cast<const void*>(&CdeclSum), 1, static_cast<std::int64_t>(2), 3),
        321);
    ASSERT_EQ(
        Call<int>(reinterpret_cast<const void*>(&StdcallSum), 4, static_cast<std::int64_t>(5), 6),
        654);
  }
  const char* text = "xyz";
  EXPECT_EQ(Call<const char*>(reinterpret_cast<const void*>(&StdcallText), text), text + 1);
  int unused = 0;
  Call<void>(reinterpret_cast<const void*>(&CdeclNothing), &unused);
}

TEST(AviSynthCall, ValuesTravelInRegisters) {
  AVS_Value in = avs_new_value_int(40);
  for (const void* f :
       {reinterpret_cast<const void*>(&StdcallValue), reinterpret_cast<const void*>(&CdeclValue)}) {
    const AVS_Value out = Call<AVS_Value>(f, in, 2);
    EXPECT_EQ(out.type, 'i');
    EXPECT_EQ(out.array_size, 7);
    EXPECT_EQ(out.d.integer, 42);
  }
}

}  // namespace
