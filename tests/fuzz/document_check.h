// Reads untrusted bytes as a configuration document, the way the programs do, and checks
// what came out against the rules every loaded preset must satisfy. Shared by the fuzz
// target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace n_pov::n_fuzzing {

// Empty when the document was read without breaking a rule; otherwise what broke.
std::string CheckDocument(const std::uint8_t* data, std::size_t size);

}  // namespace n_pov::n_fuzzing
