/*
 * POSIX backend of the platform layer: arguments are taken as given, "-" is standard input, and
 * rename replaces an existing target.
 */
#include <cstdio>
#include <unistd.h>

#include "bundle/common/tool_platform.h"

namespace n_pov::n_tools {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

std::FILE* OpenInput(const std::string& path) {
  return path == "-" ? stdin : std::fopen(path.c_str(), "rb");
}

bool ReplaceFile(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

// A failed unlink is ignored.
void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

}  // namespace n_pov::n_tools
