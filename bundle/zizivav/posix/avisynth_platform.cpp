// POSIX side of the AviSynth binding: loading the library through the dynamic linker's
// normal search (LD_LIBRARY_PATH, the system's folders).
#include <dlfcn.h>

#include "bundle/zizivav/avisynth_api.h"

namespace n_pov::n_proxy {

const char* const kAviSynthLibraryName = "libavisynth.so";

void* OpenAviSynthLibrary(std::string& error) {
  void* library = dlopen(kAviSynthLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();  // names the library
    error = why != nullptr ? why : std::string(kAviSynthLibraryName) + " could not be loaded";
  }
  return library;
}

const void* FindAviSynthFunction(void* library, const char* name) { return dlsym(library, name); }

}  // namespace n_pov::n_proxy
