// POSIX backend of the standard streams. SIGPIPE is ignored so that a reader that
// dies turns into EPIPE from write(), which the transfer loops check and end on.
#include "bundle/zizivav/stdio_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace n_pov::n_proxy {

void PrepareStdio() {
  std::signal(SIGPIPE, SIG_IGN);
  // A raw frame is megabytes: a wider output pipe hands it over in a few large steps
  // instead of dozens of 64 KiB ones, each waking the encoder. Where the system's limit is
  // lower (or standard output is no pipe) the call fails and nothing changes.
  fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20);
}

std::size_t ReadInput(void* buffer, std::size_t size) {
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return 0;
  }
}

static bool WriteAll(int fd, const void* data, std::size_t size) {
  auto bytes = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t put = ::write(fd, bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}

bool WriteOutput(const void* data, std::size_t size) { return WriteAll(STDOUT_FILENO, data, size); }

void WriteError(const void* data, std::size_t size) { WriteAll(STDERR_FILENO, data, size); }

}  // namespace n_pov::n_proxy
