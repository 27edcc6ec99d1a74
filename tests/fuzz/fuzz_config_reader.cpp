// libFuzzer entry: any bytes as a configuration document. A broken rule is a crash, so
// libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#include "document_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string broken = n_pov::n_fuzzing::CheckDocument(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "configuration rule broken: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
