// Page-granular blocks from VirtualAlloc; they arrive zero-filled.
#include <windows.h>

#include "system/pages.h"

namespace n_pov::n_system {

void* AllocatePages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace n_pov::n_system
