// POSIX backend: exec() the encoder from the system's program folders, so the entry
// adds no process of its own (signals, exit code and pipes are the encoder's). The
// folders are fixed rather than taken from PATH, which the caller does not control.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "bundle/encoders/encoder_launch.h"

namespace n_pov::n_encoder {

const char* DiscardDevice() { return "/dev/null"; }

int RunEncoder(const std::string& encoderName, const std::vector<std::string>& arguments) {
  static const char* const folders[] = {"/usr/bin/", "/usr/local/bin/"};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(encoderName.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int lastError = ENOENT;
  for (const char* folder : folders) {
    std::string path = folder + encoderName;
    if (access(path.c_str(), X_OK) != 0) continue;
    execv(path.c_str(), argv.data());
    lastError = errno;
  }
  std::fprintf(stderr, "cannot start %s from /usr/bin or /usr/local/bin: %s\n", encoderName.c_str(),
               std::strerror(lastError));
  return 127;
}

}  // namespace n_pov::n_encoder
