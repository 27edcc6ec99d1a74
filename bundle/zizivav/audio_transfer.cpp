// Request 1: one audio stream, decoded, as a WAV stream of unknown length on standard
// output. Samples keep the depth and kind the probe announced (media_formats.h); the
// conversion is done here because the proxy ships without a resampling library. Samples
// are placed by their time stamps against the source's origin (timeline.h): silence where
// the stream starts late or has a hole, a cut where it starts early or overlaps itself.
#include <vector>

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/media_source.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stamp_jumps.h"
#include "bundle/zizivav/stdio_channel.h"
#include "bundle/zizivav/timeline.h"

namespace n_pov::n_proxy {

namespace {

class t_AudioWriter {
 public:
  // Samples are placed against the source's origin; where none is known, they go out as
  // they come. So do an AVI's: its audio is a byte stream whose times FFmpeg works out from
  // byte counts, and its pictures follow on from the first (see the video transfer).
  t_AudioWriter(std::uint64_t expected, const AVFormatContext* input, const AVStream* stream)
      : expected_(expected),
        input_(input),
        timeBase_(stream->time_base),
        origin_(IsAviSource(input) ? AV_NOPTS_VALUE : OriginIn(SourceOrigin(input), stream)),
        clockMayJump_(ClockMayJump(input)) {}

  // False ends the transfer; `exit_` then says why.
  bool Write(const AVFrame* frame) {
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
      std::uint64_t mask =
          frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
      buffer_ = StreamingWavHeader(channels, rate_, layout_, mask);
      started_ = true;
    } else if (format != format_ || channels != channels_ || frame->sample_rate != rate_) {
      LogLine("the audio format changes inside the stream");
      exit_ = kExitBadStream;
      return false;
    }
    const t_SampleFit fit = Fit(frame);
    if (fit.cut >= frame->nb_samples) return true;
    if (!WriteSilence(fit.silence)) return false;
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
    InterleaveSamples(planes_.data(), format, channels, count, layout_, buffer_);
    return Flush(count);
  }

  // Writes what is still held: the header, when every sample fell before the origin.
  bool Finish() { return buffer_.empty() || Flush(0); }

  void SetRawBits(int bits) { rawBits_ = bits; }
  bool Started() const { return started_; }
  std::uint64_t Written() const { return written_; }
  std::uint64_t Jumps() const { return jumps_; }
  int ExitCode() const { return exit_; }

 private:
  t_SampleFit Fit(const AVFrame* frame) {
    const std::int64_t stamp = frame->best_effort_timestamp;
    if (origin_ == AV_NOPTS_VALUE || stamp == AV_NOPTS_VALUE) return {};
    const std::int64_t position = av_rescale_q(stamp - origin_, timeBase_, AVRational{1, rate_});
    const std::int64_t written = static_cast<std::int64_t>(written_);
    if (clockMayJump_ && written_ > 0 && IsStampJump(position - written, AVRational{1, rate_})) {
      ++jumps_;
      return {};
    }
    // The first run is placed to the sample, later ones only when they stray too far.
    const std::int64_t slack = written_ == 0 ? 0 : SampleSlack(input_, rate_);
    return FitSamples(position, static_cast<std::int64_t>(written_), slack);
  }

  // In pieces of a second at most, so a long hole costs no more memory than a short one.
  bool WriteSilence(std::int64_t samples) {
    const std::uint8_t zero = layout_.bitsPerSample == 8 ? 0x80 : 0x00;  // unsigned 8-bit: middle
    const std::size_t sampleBytes =
        static_cast<std::size_t>(channels_) * static_cast<std::size_t>(layout_.bitsPerSample / 8);
    while (samples > 0) {
      const std::int64_t piece = samples < rate_ ? samples : rate_;
      buffer_.insert(buffer_.end(), static_cast<std::size_t>(piece) * sampleBytes, zero);
      if (!Flush(piece)) return false;
      samples -= piece;
    }
    return true;
  }

  // Writes the buffer, which holds `samples` more samples per channel.
  bool Flush(std::int64_t samples) {
    written_ += static_cast<std::uint64_t>(samples);
    if (!WriteOutput(buffer_.data(), buffer_.size())) {
      LogLine("the reader of the audio stream has gone away");
      exit_ = kExitOutputClosed;
      return false;
    }
    buffer_.clear();
    ReportProgress(written_, expected_);
    return true;
  }

  std::uint64_t expected_;
  const AVFormatContext* input_;
  AVRational timeBase_;
  std::int64_t origin_;
  bool clockMayJump_;
  std::uint64_t jumps_ = 0;
  std::vector<const std::uint8_t*> planes_;
  std::uint64_t written_ = 0;
  bool started_ = false;
  int rawBits_ = 0;
  AVSampleFormat format_ = AV_SAMPLE_FMT_NONE;
  int channels_ = 0;
  int rate_ = 0;
  t_SampleLayout layout_{};
  std::vector<std::uint8_t> buffer_;
  int exit_ = kExitOk;
};

}  // namespace

int RunAudioTransfer(const std::string& path, const AudioStreamInfo& info) {
  t_Input input;
  std::string error;
  if (!OpenSource(path, input, error)) {
    LogLine(error);
    return kExitBadSource;
  }
  AVStream* stream = FindStream(input.get(), info.streamNumber, AVMEDIA_TYPE_AUDIO, error);
  t_Decoder decoder;
  if (stream == nullptr || !OpenDecoder(stream, decoder, error)) {
    LogLine(error);
    return kExitBadStream;
  }
  DiscardAllBut(input.get(), stream);
  LogLine("transferring audio stream #" + std::to_string(info.streamNumber));
  t_AudioWriter writer(info.sampleCount, input.get(), stream);
  writer.SetRawBits(stream->codecpar->bits_per_raw_sample);
  ReportProgress(0, info.sampleCount);
  auto write = [&writer](const AVFrame* frame) { return writer.Write(frame); };
  t_ReadDamage damage;
  const bool read = DecodeStream(input.get(), stream, decoder.get(), damage, write);
  damage.jumps = writer.Jumps();
  LogReadDamage(info.streamNumber, damage);
  if (!read) return writer.ExitCode();
  if (!writer.Started()) {
    LogLine("no audio could be decoded from stream #" + std::to_string(info.streamNumber));
    return kExitNoData;
  }
  if (!writer.Finish()) return writer.ExitCode();
  ReportProgress(1, 1);
  LogLine("audio transfer done: " + std::to_string(writer.Written()) + " samples");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
