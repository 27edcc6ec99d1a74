// POSIX console: termios-free terminal test, window size, SIGINT/SIGTERM to the flag.
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/console.h"

namespace n_pov {

namespace {
void OnSignal(int) { RequestInterrupt(); }
}  // namespace

void InstallInterruptHandler() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
}

bool OutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

unsigned TerminalWidth() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

}  // namespace n_pov
