// The encoder entries start the system's x264 or x265 in their own place: the
// arguments pass through unchanged, plus the output depth of the entry's slot.
#pragma once

#include <string>
#include <vector>

namespace n_pov::n_encoder {

// The argument list handed to the encoder (without its program name): the caller's
// arguments, "-o NUL" mapped to the platform's discard device, then the depth option.
std::vector<std::string> EncoderArguments(const std::vector<std::string>& passed,
                                          const std::string& outputDepth);

// Platform backend: the name of the device that discards what is written to it.
const char* DiscardDevice();
// Platform backend: replaces this process with the encoder (or runs it and returns its
// exit code). Returns only on failure, with a message already written.
int RunEncoder(const std::string& encoderName, const std::vector<std::string>& arguments);

}  // namespace n_pov::n_encoder
