// POSIX side of the AviSynth binding (avisynth_api.h includes it through the build's
// KIVO_AVISYNTH_PLATFORM_HEADER): the interface's functions are called as they are declared,
// since there is one calling convention.
#pragma once

namespace n_pov::n_proxy {

template <typename R, typename... A>
R AvsCall(const void* function, A... args) {
  return reinterpret_cast<R (*)(A...)>(const_cast<void*>(function))(args...);
}

}  // namespace n_pov::n_proxy
