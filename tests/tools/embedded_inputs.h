// How tests/tools/CMakeLists.txt lays out the resources of the test programs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace n_pov::n_test {

constexpr std::uint32_t kFirstInputResource = 201;  // input of row i is resource 201 + i
constexpr std::size_t kEmptyInputRow = 1;           // an empty file cannot be a resource

}  // namespace n_pov::n_test
