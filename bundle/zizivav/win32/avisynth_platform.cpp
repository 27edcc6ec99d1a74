// Windows side of the AviSynth binding: loading the library through the normal DLL search,
// and the 32-bit call thunk described in avisynth_platform.h.
#include "bundle/zizivav/avisynth_api.h"

namespace n_pov::n_proxy {

const char* const kAviSynthLibraryName = "avisynth.dll";

#if defined(__i386__)
std::uint64_t CallEitherConvention(const void* function, const std::uint32_t* words, int count) {
  std::uint64_t result;
  // EDI keeps the caller's stack pointer across the call (both conventions preserve EDI,
  // ESI and EBX). The argument block is 16-byte aligned, which GCC-built code may assume.
  __asm__ __volatile__(
      "movl %%esp, %%edi\n\t"
      "leal 0(,%%ecx,4), %%eax\n\t"
      "subl %%eax, %%esp\n\t"
      "andl $-16, %%esp\n\t"
      "xorl %%edx, %%edx\n"
      "1:\n\t"
      "cmpl %%ecx, %%edx\n\t"
      "jae 2f\n\t"
      "movl (%%esi,%%edx,4), %%eax\n\t"
      "movl %%eax, (%%esp,%%edx,4)\n\t"
      "incl %%edx\n\t"
      "jmp 1b\n"
      "2:\n\t"
      "call *%%ebx\n\t"
      "movl %%edi, %%esp\n\t"
      : "=A"(result), "+c"(count)
      : "b"(function), "S"(words)
      : "edi", "memory", "cc");
  return result;
}
#endif

void* OpenAviSynthLibrary(std::string& error) {
  // The proxy runs in the script's folder, which may hold files from anywhere: take the
  // current folder out of the search, so a stray avisynth.dll there is never loaded. The
  // system folders, where the installer puts AviSynth+, and PATH are still searched.
  SetDllDirectoryW(L"");
  HMODULE library = LoadLibraryA(kAviSynthLibraryName);
  if (library == nullptr) {
    error = std::string(kAviSynthLibraryName) + " could not be loaded, Windows error " +
            std::to_string(GetLastError());
  }
  return reinterpret_cast<void*>(library);
}

const void* FindAviSynthFunction(void* library, const char* name) {
  return reinterpret_cast<const void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace n_pov::n_proxy
