#include "bundle/zizivav/media_reader.h"

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stamp_jumps.h"
#include "bundle/zizivav/timeline.h"

namespace n_pov::n_proxy {

namespace {

// Puts each picture on the frame grid by its time stamp. Where the clock may jump (MPEG-TS
// and PS), a picture more than 10 s away from the next slot follows on from the ones before.
class t_SlotClock {
 public:
  // `origin` in the stream's time base; AV_NOPTS_VALUE: the first picture's time.
  t_SlotClock(const AVStream* stream, AVRational frameRate, std::int64_t origin, bool clockMayJump)
      : timeBase_(stream->time_base),
        slot_{frameRate.den, frameRate.num},
        haveOrigin_(origin != AV_NOPTS_VALUE),
        origin_(haveOrigin_ ? origin : 0),
        clockMayJump_(clockMayJump) {}

  std::int64_t SlotOf(const AVFrame* frame, std::uint64_t placed) {
    const std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp == AV_NOPTS_VALUE) return t_PictureSink::kNextSlot;
    if (!haveOrigin_) origin_ = stamp, haveOrigin_ = true;
    const std::int64_t at = av_rescale_q(stamp - origin_, timeBase_, slot_);
    const std::int64_t next = static_cast<std::int64_t>(placed);
    if (clockMayJump_ && placed > 0 && IsStampJump(at - next, slot_)) {
      ++jumps_;
      return next;
    }
    return at;
  }

  std::uint64_t Jumps() const { return jumps_; }

 private:
  AVRational timeBase_;
  AVRational slot_;
  bool haveOrigin_;
  std::int64_t origin_;
  bool clockMayJump_;
  std::uint64_t jumps_ = 0;
};

// Lays decoded audio out as the probe announced it, placing each run by its time stamp:
// silence where the stream starts late or has a hole, a cut where it starts early or
// overlaps itself.
class t_SamplePlacer {
 public:
  t_SamplePlacer(t_SampleSink& sink, const AVFormatContext* input, const AVStream* stream)
      : sink_(sink),
        input_(input),
        timeBase_(stream->time_base),
        origin_(IsAviSource(input) ? AV_NOPTS_VALUE : OriginIn(SourceOrigin(input), stream)),
        clockMayJump_(ClockMayJump(input)),
        rawBits_(stream->codecpar->bits_per_raw_sample) {}

  // False ends the reading; exit_ says why when it is the reader's own failure.
  bool Place(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    const AVSampleFormat format = AVSampleFormat(frame->format);
    if (!started_) {
      layout_ = SampleLayoutFor(format, rawBits_);
      if (layout_.bitsPerSample == 0 || channels <= 0) {
        LogLine("unsupported decoded sample format");
        exit_ = kExitBadStream;
        return false;
      }
      format_ = format;
      channels_ = channels;
      rate_ = frame->sample_rate;
      const std::uint64_t mask =
          frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
      started_ = true;
      if (!sink_.Begin(channels, rate_, layout_, mask)) return false;
    } else if (format != format_ || channels != channels_ || frame->sample_rate != rate_) {
      LogLine("the audio format changes inside the stream");
      exit_ = kExitBadStream;
      return false;
    }
    const t_SampleFit fit = Fit(frame);
    if (fit.cut >= frame->nb_samples) return true;
    if (fit.silence > 0 && !sink_.Silence(fit.silence)) return false;
    const int cut = static_cast<int>(fit.cut);
    const int count = frame->nb_samples - cut;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const std::size_t skip = static_cast<std::size_t>(cut) *
                             static_cast<std::size_t>(av_get_bytes_per_sample(format)) *
                             static_cast<std::size_t>(planar ? 1 : channels);
    planes_.clear();
    for (int c = 0; c < (planar ? channels : 1); ++c) {
      planes_.push_back(frame->extended_data[c] + skip);
    }
    buffer_.clear();
    InterleaveSamples(planes_.data(), format, channels, count, layout_, buffer_);
    return sink_.Append(buffer_.data(), buffer_.size(), count);
  }

  std::uint64_t Jumps() const { return jumps_; }
  int ExitCode() const { return exit_; }

 private:
  // Samples are placed against the source's origin; where none is known, they go out as
  // they come. So do an AVI's: its audio is a byte stream whose times FFmpeg works out from
  // byte counts, and its pictures follow on from the first.
  t_SampleFit Fit(const AVFrame* frame) {
    const std::int64_t stamp = frame->best_effort_timestamp;
    if (origin_ == AV_NOPTS_VALUE || stamp == AV_NOPTS_VALUE) return {};
    const std::int64_t position = av_rescale_q(stamp - origin_, timeBase_, AVRational{1, rate_});
    const std::uint64_t placed = sink_.Placed();
    if (clockMayJump_ && placed > 0 &&
        IsStampJump(position - static_cast<std::int64_t>(placed), AVRational{1, rate_})) {
      ++jumps_;
      return {};
    }
    // The first run is placed to the sample, later ones only when they stray too far.
    const std::int64_t slack = placed == 0 ? 0 : SampleSlack(input_, rate_);
    return FitSamples(position, static_cast<std::int64_t>(placed), slack);
  }

  t_SampleSink& sink_;
  const AVFormatContext* input_;
  AVRational timeBase_;
  std::int64_t origin_;
  bool clockMayJump_;
  int rawBits_;
  std::uint64_t jumps_ = 0;
  bool started_ = false;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int channels_ = 0;
  int rate_ = 0;
  t_SampleLayout layout_{};
  std::vector<const std::uint8_t*> planes_;
  std::vector<std::uint8_t> buffer_;
  int exit_ = kExitOk;
};

}  // namespace

bool t_MediaReader::Open() {
  std::string error;
  if (OpenInput(path_, input_, error)) return true;
  LogLine(error);
  return false;
}

std::string t_MediaReader::NothingToTransferText() const {
  return "\"" + path_ + "\" holds no video or audio stream that can be decoded";
}

int t_MediaReader::Select(std::uint32_t number, AVMediaType type) {
  std::string error;
  stream_ = FindStream(input_.get(), number, type, error);
  if (stream_ == nullptr || !OpenDecoder(stream_, decoder_, error)) {
    LogLine(error);
    return kExitBadStream;
  }
  DiscardAllBut(input_.get(), stream_);
  return kExitOk;
}

int t_MediaReader::SelectVideo(const VideoStreamInfo& stream) {
  frameRate_ = {static_cast<int>(stream.fpsNumerator), static_cast<int>(stream.fpsDenominator)};
  return Select(stream.streamNumber, AVMEDIA_TYPE_VIDEO);
}

int t_MediaReader::SelectAudio(const AudioStreamInfo& stream) {
  return Select(stream.streamNumber, AVMEDIA_TYPE_AUDIO);
}

int t_MediaReader::ReadVideo(t_PictureSink& sink) {
  // An AVI stores no presentation times: decoders guess them from the decode order, late by
  // the reorder delay where there are B-frames, so its pictures follow on from the first.
  const std::int64_t origin =
      IsAviSource(input_.get()) ? AV_NOPTS_VALUE : OriginIn(SourceOrigin(input_.get()), stream_);
  t_SlotClock clock(stream_, frameRate_, origin, ClockMayJump(input_.get()));
  t_ReadDamage damage;
  DecodeStream(input_.get(), stream_, decoder_.get(), damage, [&](const AVFrame* frame) {
    return sink.Take(frame, clock.SlotOf(frame, sink.Placed()));
  });
  damage.jumps = clock.Jumps();
  LogReadDamage(static_cast<std::uint32_t>(stream_->index), damage);
  return kExitOk;
}

int t_MediaReader::ReadAudio(t_SampleSink& sink) {
  t_SamplePlacer placer(sink, input_.get(), stream_);
  t_ReadDamage damage;
  DecodeStream(input_.get(), stream_, decoder_.get(), damage,
               [&placer](const AVFrame* frame) { return placer.Place(frame); });
  damage.jumps = placer.Jumps();
  LogReadDamage(static_cast<std::uint32_t>(stream_->index), damage);
  return placer.ExitCode();
}

}  // namespace n_pov::n_proxy
