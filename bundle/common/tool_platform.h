// What the AAC encoder and the muxer need from the operating system, one backend per
// platform (posix/tool_platform.cpp, win32/tool_platform.cpp). Paths are UTF-8 here,
// as FFmpeg's own file functions take them on every system.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace n_pov::n_tools {

// The arguments after the program name, as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
// Opens a file for binary reading; "-" is standard input (switched to binary).
std::FILE* OpenInput(const std::string& path);
// Moves `from` over `to`, replacing an existing file.
bool ReplaceFile(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);

}  // namespace n_pov::n_tools
