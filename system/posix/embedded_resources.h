// The table that kivo_embed_resources (cmake/Resources.cmake) generates for an
// executable on POSIX, where executables have no resource section of their own.
#pragma once

namespace n_pov::n_system {

struct t_EmbeddedResource {
  unsigned id;
  const wchar_t* type;  // a type name such as L"RT_RCDATA" or L"WAVE"
  const unsigned char* begin;
  const unsigned char* end;
};

}  // namespace n_pov::n_system

// Defined by the generated file; weak in the reader, so an executable without
// resources links and simply finds none.
extern "C" const n_pov::n_system::t_EmbeddedResource* kivo_embedded_resources(unsigned* count);
