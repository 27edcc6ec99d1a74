// Page allocation behind t_PageBuffer; each backend supplies the two calls.
#pragma once

#include <cstddef>

namespace n_pov::n_system {

void* AllocatePages(std::size_t bytes);  // zero-filled; nullptr on failure
void FreePages(void* block, std::size_t bytes);
std::size_t PageSize();
// Returns pages of a block to the system; begin and bytes are multiples of PageSize().
void DiscardPages(void* begin, std::size_t bytes);

}  // namespace n_pov::n_system
