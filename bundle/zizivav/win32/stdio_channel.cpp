// Win32 backend of the standard streams: the raw pipe handles, so no text-mode
// translation can touch the media bytes. A reader that has gone away makes WriteFile
// fail (ERROR_NO_DATA / ERROR_BROKEN_PIPE), which the transfer loops end on; Windows
// has no SIGPIPE to ignore.
#include "bundle/zizivav/stdio_channel.h"

#include <windows.h>

namespace n_pov::n_proxy {

namespace {

HANDLE g_input = INVALID_HANDLE_VALUE;
HANDLE g_output = INVALID_HANDLE_VALUE;
HANDLE g_error = INVALID_HANDLE_VALUE;

// WriteFile takes a 32-bit count; larger blocks go in slices.
constexpr std::size_t kMaxSlice = 1u << 30;

bool WriteAll(HANDLE handle, const void* data, std::size_t size) {
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  auto bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD slice = static_cast<DWORD>(size < kMaxSlice ? size : kMaxSlice);
    DWORD put = 0;
    if (!WriteFile(handle, bytes, slice, &put, nullptr)) return false;
    bytes += put;
    size -= put;
  }
  return true;
}

}  // namespace

void PrepareStdio() {
  g_input = GetStdHandle(STD_INPUT_HANDLE);
  g_output = GetStdHandle(STD_OUTPUT_HANDLE);
  g_error = GetStdHandle(STD_ERROR_HANDLE);
}

std::size_t ReadInput(void* buffer, std::size_t size) {
  if (g_input == INVALID_HANDLE_VALUE || g_input == nullptr) return 0;
  DWORD slice = static_cast<DWORD>(size < kMaxSlice ? size : kMaxSlice);
  DWORD got = 0;
  // A closed writer reports ERROR_BROKEN_PIPE: end of input, like read() returning 0.
  if (!ReadFile(g_input, buffer, slice, &got, nullptr)) return 0;
  return got;
}

bool WriteOutput(const void* data, std::size_t size) { return WriteAll(g_output, data, size); }

void WriteError(const void* data, std::size_t size) { WriteAll(g_error, data, size); }

}  // namespace n_pov::n_proxy
