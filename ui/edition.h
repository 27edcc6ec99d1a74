// The two Windows editions of the program: the same window, named after the Windows they
// are built for. The build picks one (KIVO_EDITION); the texts that name it take it as an
// argument, so both are checked wherever the tests run.
#pragma once

namespace n_pov {

enum class t_Edition { k32Bit, k64Bit };

// The edition this program was built as.
t_Edition BuiltEdition();

// "Kivo Encoder 32" or "Kivo Encoder 64": the window's title.
const wchar_t* ProgramTitle(t_Edition edition);

}  // namespace n_pov
