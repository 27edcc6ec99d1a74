// Standard error carries log text and progress markers (0xFF, percent) mixed.
#pragma once

#include <cstdint>
#include <string>

namespace n_pov::n_proxy {

void LogLine(const std::string& text);  // appends "\n"
// Writes a marker only when the percentage changed since the last one.
void ReportProgress(std::uint64_t done, std::uint64_t total);
// Routes FFmpeg's own messages through LogLine (errors and warnings only).
void InstallLibraryLog();

}  // namespace n_pov::n_proxy
