// What the probe tells about a source beyond the streams it hands on: the facts an audio
// track carries into the result (its language, whether it is the one to play), the streams
// the task leaves out, and a source that ends before the length its container declares.
#pragma once

#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avformat.h>
}

#include "bundle/wire/media_info.h"

namespace n_pov::n_proxy {

// A stream's language tag as three lower-case letters and a NUL; empty for none, for "und"
// and for anything that is not a plain ISO 639-2 code (the code ends up on a command line).
void CopyLanguage(const char* tag, char (&code)[4]);

// Language and default flag of an audio stream, as its container marks them.
void DescribeAudioTrack(const AVStream* stream, AudioStreamInfo& info);

// "subtitle (subrip, eng)" and the like: what a stream the task leaves out holds.
std::string LeftOutStreamText(const AVStream* stream);

// True when a source whose container declares it lasts `declared` was read only for `read`
// (both in microseconds from its start): more than half a second and more than 1 % is
// missing, more than container rounding or an audio track ending a little early accounts for.
bool SeemsCutShort(std::int64_t declared, std::int64_t read);

// How long a source's container says it lasts, in microseconds; INT64_MIN when it does not
// say (the length was only guessed from the bit rate or the time stamps read).
std::int64_t DeclaredLength(const AVFormatContext* input);

}  // namespace n_pov::n_proxy
