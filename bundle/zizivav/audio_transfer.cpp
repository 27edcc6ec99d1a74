// Request 1: one audio stream, decoded, as a WAV stream of unknown length on standard
// output. Samples keep the depth and kind the probe announced (media_formats.h); the
// conversion is done here because the proxy ships without a resampling library.
#include <vector>

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/media_source.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

namespace {

class t_AudioWriter {
 public:
  explicit t_AudioWriter(std::uint64_t expected) : expected_(expected) {}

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
    InterleaveSamples(frame->extended_data, format, channels, frame->nb_samples, layout_, buffer_);
    written_ += static_cast<std::uint64_t>(frame->nb_samples);
    if (!WriteOutput(buffer_.data(), buffer_.size())) {
      LogLine("the reader of the audio stream has gone away");
      exit_ = kExitOutputClosed;
      return false;
    }
    buffer_.clear();
    ReportProgress(written_, expected_);
    return true;
  }

  void SetRawBits(int bits) { rawBits_ = bits; }
  bool Started() const { return started_; }
  std::uint64_t Written() const { return written_; }
  int ExitCode() const { return exit_; }

 private:
  std::uint64_t expected_;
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
  t_AudioWriter writer(info.sampleCount);
  writer.SetRawBits(stream->codecpar->bits_per_raw_sample);
  ReportProgress(0, info.sampleCount);
  auto write = [&writer](const AVFrame* frame) { return writer.Write(frame); };
  if (!DecodeStream(input.get(), stream, decoder.get(), write)) return writer.ExitCode();
  if (!writer.Started()) {
    LogLine("no audio could be decoded from stream #" + std::to_string(info.streamNumber));
    return kExitNoData;
  }
  ReportProgress(1, 1);
  LogLine("audio transfer done: " + std::to_string(writer.Written()) + " samples");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
