// The program's job object: closing its last handle, which happens when the program ends
// in any way (crash and TerminateProcess included), kills every process in it.
#pragma once

#include <windows.h>

namespace n_pov::n_system {

// Made on first use and kept, never inherited, until the program ends; null if the system
// refused to make one.
HANDLE KillOnCloseJob();

}  // namespace n_pov::n_system
