/*
 * Writes log lines and two-byte progress markers to standard error. Any marker byte inside text is
 * replaced, so the reader can always tell the two apart. FFmpeg's own messages are routed through
 * the same scrubbing.
 */
#include "bundle/zizivav/proxy_log.h"

#include <cstdarg>
#include <cstdio>

#include "bundle/wire/media_info.h"
#include "bundle/zizivav/stdio_channel.h"

extern "C" {
#include <libavutil/log.h>
}

namespace n_pov::n_proxy {

namespace {

// Starts at -1, so the first report is always written, even at 0%.
int g_lastPercent = -1;

// A log byte of 0xFF would read as a progress marker on the other side.
std::string WithoutMarkerBytes(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) == kProgressMarker) c = '?';
  }
  return text;
}

void LibraryLogCallback(void* avcl, int level, const char* format, va_list args) {
  // Messages above the level set in InstallLibraryLog are dropped before any formatting.
  if (level > av_log_get_level()) return;
  char line[1024];
  int printPrefix = 1;
  av_log_format_line2(avcl, level, format, args, line, sizeof line, &printPrefix);
  std::string text = WithoutMarkerBytes(line);
  WriteError(text.data(), text.size());
}

}  // namespace

void LogLine(const std::string& text) {
  std::string line = WithoutMarkerBytes(text) + "\n";
  WriteError(line.data(), line.size());
}

void ReportProgress(std::uint64_t done, std::uint64_t total) {
  // For example, 3 of 8 done gives 37, and a total of 0 counts as finished at 100.
  int percent = total == 0 ? 100 : static_cast<int>(done >= total ? 100 : done * 100 / total);
  if (percent == g_lastPercent) return;
  g_lastPercent = percent;
  unsigned char marker[2] = {kProgressMarker, static_cast<unsigned char>(percent)};
  WriteError(marker, 2);
}

void InstallLibraryLog() {
  av_log_set_level(AV_LOG_WARNING);
  av_log_set_callback(LibraryLogCallback);
}

}  // namespace n_pov::n_proxy
