// One clock for every stream of a source. Pictures go on the first video stream's
// constant-rate grid and samples follow one after another, so both are placed against a
// common origin: the first picture's time, moved back by whole frames when the audio starts
// a whole frame or more earlier (the first picture is then shown until its own time, as a
// player shows it). Audio before the origin is cut; audio that starts later, or has holes,
// gets silence. The probe counts frames and the transfers place them with the same origin,
// so what the probe promises is what a transfer delivers.
#pragma once

#include <cstdint>

extern "C" {
#include <libavformat/avformat.h>
}

namespace n_pov::n_proxy {

bool IsAviSource(const AVFormatContext* input);

// The rate of a video stream's frame grid. An AVI's is the rate its header stores. Elsewhere
// time stamps may come at any pace (phones and screen recorders write variable rates), so
// the grid is FFmpeg's guess (the stream's r_frame_rate, from the shortest common frame
// spacing) unless that is over 1.5 times the average rate, where a grid that fine would
// mostly repeat pictures: then the average, rounded to the nearest common rate.
AVRational GridFrameRate(const AVFormatContext* input, const AVStream* stream);
// The choice above on the two rates; a rate with a zero term is unknown.
AVRational ChooseGridRate(AVRational guessed, AVRational average);

// The origin, in microseconds, from the streams' starts (INT64_MIN where a stream kind is
// absent or its start unknown) and the video's frame duration; INT64_MIN when neither start
// is known. Audio that starts whole frames before the video gets those frame slots (showing
// the first picture); what leads by less than a frame is cut, so the AAC priming that
// Matroska and MPEG-TS files carry ahead of their video invents no picture.
std::int64_t TimelineOrigin(std::int64_t videoStart, std::int64_t audioStart, std::int64_t frame);

// The origin of a source: its first decodable video stream and its earliest decodable audio
// stream, as FFmpeg found their starts. AV_NOPTS_VALUE when no start is known.
std::int64_t SourceOrigin(const AVFormatContext* input);

// The origin in a stream's time base, or AV_NOPTS_VALUE.
std::int64_t OriginIn(std::int64_t origin, const AVStream* stream);

// The samples, in each channel, by which later runs of audio may stray from their time
// stamps before they are moved (FitSamples); for an AVI, never. Its audio is a byte stream
// whose time stamps FFmpeg works out from byte counts, which stray for variable-rate audio
// declared constant, so the audio transfer does not place it at all.
std::int64_t SampleSlack(const AVFormatContext* input, int sampleRate);

// What to do with a decoded run of audio so that its first sample lands at `position`
// (samples from the origin) when `written` samples have gone out: silence to put before it,
// or samples to cut from its start. Within `slack` samples the run goes out as it is:
// container time stamps are rounded (Matroska's to the millisecond), and mending that
// would add clicks without bettering the sync.
struct t_SampleFit {
  std::int64_t silence = 0;
  std::int64_t cut = 0;
};
t_SampleFit FitSamples(std::int64_t position, std::int64_t written, std::int64_t slack);

}  // namespace n_pov::n_proxy
