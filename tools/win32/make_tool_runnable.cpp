// On Windows any file with a program's name can be started; nothing to change.
#include "tools/tool_unpacker.h"

namespace n_pov {

bool MakeToolRunnable(const std::wstring&) { return true; }

}  // namespace n_pov
