#include "ui/edition.h"

namespace n_pov {

// KIVO_EDITION is defined for this file alone (ui/CMakeLists.txt), so the rest of the
// window's logic is the same code in both editions.
#if KIVO_EDITION == 64
Edition BuiltEdition() { return Edition::k64Bit; }
#elif KIVO_EDITION == 32
Edition BuiltEdition() { return Edition::k32Bit; }
#else
#error "KIVO_EDITION must be 32 or 64"
#endif

const wchar_t* ProgramTitle(Edition edition) {
  return edition == Edition::k64Bit ? L"Kivo Encoder 64" : L"Kivo Encoder 32";
}

}  // namespace n_pov
