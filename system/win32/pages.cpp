// Page-granular blocks from VirtualAlloc; they arrive zero-filled.
#include <windows.h>

#include "system/pages.h"

namespace n_pov::n_system {

void* AllocatePages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* block, std::size_t) { VirtualFree(block, 0, MEM_RELEASE); }

std::size_t PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

// Decommitted pages stay reserved, so the block is still released as a whole.
void DiscardPages(void* begin, std::size_t bytes) { VirtualFree(begin, bytes, MEM_DECOMMIT); }

}  // namespace n_pov::n_system
