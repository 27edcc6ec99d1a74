// Resources from the table the build embeds, existence tests and the program's path.
#include <cerrno>
#include <cwchar>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "system/file.h"
#include "system/posix/embedded_resources.h"
#include "system/posix/short_path.h"
#include "system/text.h"

// Weak: an executable built without kivo_embed_resources links and finds no resources.
extern "C" const n_pov::n_system::t_EmbeddedResource* kivo_embedded_resources(unsigned* count)
    __attribute__((weak));

namespace n_pov::n_system {

std::pair<std::uint32_t, t_ByteRange> LoadRcData(std::uint32_t id, const wchar_t* type) {
  unsigned count = 0;
  const t_EmbeddedResource* table =
      kivo_embedded_resources ? kivo_embedded_resources(&count) : nullptr;
  for (unsigned i = 0; table && i < count; ++i) {
    const t_EmbeddedResource& entry = table[i];
    if (entry.id != id || std::wcscmp(entry.type, type) != 0) continue;
    // An empty resource fails like a zero SizeofResource, with no error of its own.
    if (entry.begin == entry.end) return {0, {}};
    return {0, {entry.begin, entry.end}};
  }
  return {ENOENT, {}};
}

bool FileExists(const std::wstring& path) {
  if (path.empty()) return false;
  const t_ShortPath file(ToUtf8(path));
  struct stat status;
  return fstatat(file.Dir(), file.Name(), &status, 0) == 0;
}

std::wstring ModulePath() {
  std::vector<char> buffer(260);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      return FromUtf8(std::string(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 3 / 2);  // the path was cut
  }
}

}  // namespace n_pov::n_system
