// The proxy's three standard streams as raw byte channels. One backend per platform
// (posix/stdio_channel.cpp, win32/stdio_channel.cpp): binary mode, and a reader that
// goes away must show up as a failed write rather than a signal.
#pragma once

#include <cstddef>

namespace n_pov::n_proxy {

// Call once before any other function here: binary standard streams, SIGPIPE ignored.
void PrepareStdio();
// Reads up to size bytes from standard input; 0 means end of input or an error.
std::size_t ReadInput(void* buffer, std::size_t size);
// Writes everything or returns false (the reader has gone away, or another error).
bool WriteOutput(const void* data, std::size_t size);
// Best effort: the log and the progress markers.
void WriteError(const void* data, std::size_t size);

}  // namespace n_pov::n_proxy
