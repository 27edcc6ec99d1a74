/*
 * Computes the shared origin and audio placement from FFmpeg's stream fields. SourceOrigin scans
 * the streams, takes the first decodable video stream's start and frame length (from
 * GridFrameRate, which uses ChooseGridRate except for AVI) and the earliest decodable audio start,
 * and hands them to TimelineOrigin; OriginIn rescales the result into a stream's time base.
 * SampleSlack and FitSamples then decide, run by run, on silence or a cut.
 */
#include "bundle/zizivav/timeline.h"

#include <cstdint>
#include <cmath>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace n_pov::n_proxy {

namespace {

// Streams without a decoder, and attached pictures, take no part in the origin.
bool IsTimelineStream(const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  if (avcodec_find_decoder(par->codec_id) == nullptr) return false;
  if (par->codec_type == AVMEDIA_TYPE_AUDIO) return true;
  return par->codec_type == AVMEDIA_TYPE_VIDEO &&
         !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
}

}  // namespace

bool IsAviSource(const AVFormatContext* input) {
  return std::strcmp(input->iformat->name, "avi") == 0;
}

AVRational ChooseGridRate(AVRational guessed, AVRational average) {
  const bool haveGuess = guessed.num > 0 && guessed.den > 0;
  const bool haveAverage = average.num > 0 && average.den > 0;
  // No average: the guess stands alone, or {0, 0}, which GridFrameRate treats as unknown.
  if (!haveAverage) return haveGuess ? guessed : AVRational{0, 0};
  // guessed <= 1.5 * average, in integers: 2 * g.num * a.den <= 3 * a.num * g.den
  if (haveGuess && 2 * static_cast<std::int64_t>(guessed.num) * average.den <=
                       3 * static_cast<std::int64_t>(average.num) * guessed.den) {
    // Guessed 30, average 25: 60 <= 75, so 30 is kept; guessed 60, average 30: 120 > 90, so the
    // average is snapped.
    return guessed;
  }
  static const AVRational kCommonRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001},
                                            {30, 1},       {50, 1}, {60000, 1001}, {60, 1}};
  const double wanted = av_q2d(average);
  AVRational nearest = kCommonRates[0];
  for (const AVRational& rate : kCommonRates) {
    // Strict < keeps the earlier entry on ties; an average of 29.5 picks 30000/1001 (off 0.47)
    // over 30 (off 0.5).
    if (std::fabs(av_q2d(rate) - wanted) < std::fabs(av_q2d(nearest) - wanted)) nearest = rate;
  }
  return nearest;
}

AVRational GridFrameRate(const AVFormatContext* input, const AVStream* stream) {
  AVRational rate = IsAviSource(input)
                        ? stream->r_frame_rate
                        : ChooseGridRate(stream->r_frame_rate, stream->avg_frame_rate);
  if (rate.num > 0 && rate.den > 0) return rate;
  if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0) {
    return stream->avg_frame_rate;
  }
  // Last resort, the inverted time base: 1/90000 gives a 90000/1 rate.
  return AVRational{stream->time_base.den, stream->time_base.num};
}

std::int64_t TimelineOrigin(std::int64_t videoStart, std::int64_t audioStart, std::int64_t frame) {
  if (videoStart == INT64_MIN) return audioStart;
  if (audioStart == INT64_MIN || audioStart >= videoStart || frame <= 0) return videoStart;
  const std::int64_t lead = videoStart - audioStart;
  // Video 1,000,000, audio 900,000, frame 40,000: the 100,000 lead holds two whole frames, so the
  // origin is 920,000.
  return videoStart - lead / frame * frame;
}

std::int64_t SourceOrigin(const AVFormatContext* input) {
  std::int64_t videoStart = INT64_MIN, audioStart = INT64_MIN, frame = 0;
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    const AVStream* stream = input->streams[i];
    if (!IsTimelineStream(stream) || stream->start_time == AV_NOPTS_VALUE) continue;
    const std::int64_t start = av_rescale_q(stream->start_time, stream->time_base, AV_TIME_BASE_Q);
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      if (videoStart != INT64_MIN) continue;  // the first video stream sets the grid
      videoStart = start;
      const AVRational rate = GridFrameRate(input, stream);
      // The frame length in microseconds: 25/1 gives 40,000.
      frame = av_rescale_q(1, AVRational{rate.den, rate.num}, AV_TIME_BASE_Q);
    } else if (audioStart == INT64_MIN || start < audioStart) {
      audioStart = start;
    }
  }
  const std::int64_t origin = TimelineOrigin(videoStart, audioStart, frame);
  return origin == INT64_MIN ? AV_NOPTS_VALUE : origin;
}

std::int64_t OriginIn(std::int64_t origin, const AVStream* stream) {
  if (origin == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return av_rescale_q(origin, AV_TIME_BASE_Q, stream->time_base);
}

std::int64_t SampleSlack(const AVFormatContext* input, int sampleRate) {
  // At 48000 Hz the slack is 96 samples.
  return IsAviSource(input) ? INT64_MAX : sampleRate / 500;  // 2 ms
}

t_SampleFit FitSamples(std::int64_t position, std::int64_t written, std::int64_t slack) {
  t_SampleFit fit;
  const std::int64_t off = position - written;
  // Position 1000, written 800, slack 96: 200 samples of silence; position 700 instead cuts 100.
  if (off > slack) fit.silence = off;
  if (off < -slack) fit.cut = -off;
  return fit;
}

}  // namespace n_pov::n_proxy
