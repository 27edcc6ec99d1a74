// Windows side of the AviSynth binding (avisynth_api.h includes it through the build's
// KIVO_AVISYNTH_PLATFORM_HEADER).
//
// <windows.h> comes first because, with AVSC_NO_DECLSPEC, the interface header also declares
// a loader of its own written against HMODULE and LoadLibraryA.
//
// 32-bit AviSynth builds disagree on the calling convention of their C interface: the
// releases that users install are built with Visual C++ and use __stdcall (the callee takes
// the arguments off the stack), builds made with GCC use __cdecl (the caller does). Every call
// therefore goes through CallEitherConvention, which puts the stack pointer back itself after
// the call, so both kinds of library work. Both conventions return values of up to 8 bytes in
// EDX:EAX, AVS_Value (8 bytes on 32-bit) included.
//
// 64-bit Windows has one calling convention, which every compiler's build of AviSynth uses:
// there the functions are called as they are declared.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace n_pov::n_proxy {

#if defined(__i386__)

// Pushes count 32-bit words (words[0] ends up nearest the return address, as the first
// argument), calls function, restores the stack pointer and returns EDX:EAX.
std::uint64_t CallEitherConvention(const void* function, const std::uint32_t* words, int count);

template <typename R, typename... A>
R AvsCall(const void* function, A... args) {
  static_assert(((sizeof(A) % 4 == 0) && ...), "arguments travel as 32-bit words");
  std::uint32_t words[(sizeof(A) + ... + 0) / 4 + 1] = {};
  std::size_t at = 0;
  ((std::memcpy(reinterpret_cast<char*>(words) + at, &args, sizeof(A)), at += sizeof(A)), ...);
  const std::uint64_t result = CallEitherConvention(function, words, static_cast<int>(at / 4));
  if constexpr (std::is_void_v<R>) {
    (void)result;
  } else {
    static_assert(sizeof(R) <= 8 && std::is_trivially_copyable_v<R>,
                  "results come back in EDX:EAX");
    R value;
    std::memcpy(&value, &result, sizeof(R));
    return value;
  }
}

#elif defined(__x86_64__)

template <typename R, typename... A>
R AvsCall(const void* function, A... args) {
  return reinterpret_cast<R (*)(A...)>(const_cast<void*>(function))(args...);
}

#else
#error "the AviSynth binding knows the calling conventions of x86 and x86_64 Windows only"
#endif

}  // namespace n_pov::n_proxy
