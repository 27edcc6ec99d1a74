// What the encode loop needs from the console: whether standard output is a terminal (live
// progress line) and its width, and Ctrl+C / termination requests. The handler only sets a
// flag; the loop checks it between ticks and aborts through the queue's normal clean-up.
#pragma once

namespace n_pov {

void InstallInterruptHandler();  // Ctrl+C, SIGTERM (POSIX) / console close (Windows)
bool InterruptRequested();
void RequestInterrupt();  // what the handler does; tests call it too
void ClearInterrupt();

bool OutputIsTerminal();
unsigned TerminalWidth();  // columns of the terminal on standard output; 80 when unknown

}  // namespace n_pov
