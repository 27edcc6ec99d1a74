// Page-granular blocks from anonymous mmap; they arrive zero-filled.
#include <sys/mman.h>
#include <unistd.h>

#include "system/pages.h"

namespace n_pov::n_system {

void* AllocatePages(std::size_t bytes) {
  // mmap reports failure as MAP_FAILED, which callers receive as nullptr.
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

// The result of munmap is ignored.
void FreePages(void* block, std::size_t bytes) { munmap(block, bytes); }

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// On private anonymous memory the range stays mapped and reads back as zeros afterwards.
void DiscardPages(void* begin, std::size_t bytes) { madvise(begin, bytes, MADV_DONTNEED); }

}  // namespace n_pov::n_system
