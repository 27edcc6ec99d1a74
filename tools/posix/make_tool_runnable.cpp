// t_File creates files 0666 less the umask, which no loader will execute. Execute is granted
// wherever read already is, so the umask's choice of who may use the file still holds.
#include <sys/stat.h>

#include "system/text.h"
#include "tools/tool_unpacker.h"

namespace n_pov {

bool MakeToolRunnable(const std::wstring& path) {
  const std::string native = n_system::ToUtf8(path);
  struct stat status;
  if (stat(native.c_str(), &status) != 0) return false;
  const mode_t mode = status.st_mode & 07777;
  const mode_t runnable = mode | ((mode & 0444) >> 2);
  return runnable == mode || chmod(native.c_str(), runnable) == 0;
}

}  // namespace n_pov
