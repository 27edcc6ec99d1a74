#include "ui/edition.h"

namespace n_pov {

// KIVO_EDITION is defined for this file alone (ui/CMakeLists.txt), so the rest of the
// window's logic is the same code in both editions.
#if KIVO_EDITION == 64
t_Edition BuiltEdition() { return t_Edition::k64Bit; }
#elif KIVO_EDITION == 32
t_Edition BuiltEdition() { return t_Edition::k32Bit; }
#else
#error "KIVO_EDITION must be 32 or 64"
#endif

const wchar_t* ProgramTitle(t_Edition edition) {
  return edition == t_Edition::k64Bit ? L"Kivo Encoder 64" : L"Kivo Encoder 32";
}

}  // namespace n_pov
