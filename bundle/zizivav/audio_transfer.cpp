// Request 1: one audio stream as a WAV stream of unknown length on standard output. Samples
// keep the depth and kind the probe announced (media_formats.h); the reader lays them out,
// since the proxy ships without a resampling library.
#include <vector>

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

namespace {

class t_WavOutput final : public t_SampleSink {
 public:
  explicit t_WavOutput(std::uint64_t expected) : expected_(expected) {}

  bool Begin(int channels, int sampleRate, const t_SampleLayout& layout,
             std::uint64_t channelMask) override {
    const std::vector<std::uint8_t> header =
        StreamingWavHeader(channels, sampleRate, layout, channelMask);
    sampleBytes_ =
        static_cast<std::size_t>(channels) * static_cast<std::size_t>(layout.bitsPerSample / 8);
    silence_ = layout.bitsPerSample == 8 ? 0x80 : 0x00;  // unsigned 8-bit: the middle
    oneSecond_ = sampleRate;
    started_ = true;
    return Write(header.data(), header.size(), 0);
  }

  // In pieces of a second at most, so a long hole costs no more memory than a short one.
  bool Silence(std::int64_t samples) override {
    while (samples > 0) {
      const std::int64_t piece = samples < oneSecond_ ? samples : oneSecond_;
      zeros_.assign(static_cast<std::size_t>(piece) * sampleBytes_, silence_);
      if (!Write(zeros_.data(), zeros_.size(), piece)) return false;
      samples -= piece;
    }
    return true;
  }

  bool Append(const std::uint8_t* bytes, std::size_t size, std::int64_t samples) override {
    return Write(bytes, size, samples);
  }

  std::uint64_t Placed() const override { return placed_; }
  bool Started() const { return started_; }
  bool Failed() const { return failed_; }

 private:
  bool Write(const std::uint8_t* bytes, std::size_t size, std::int64_t samples) {
    placed_ += static_cast<std::uint64_t>(samples);
    if (!WriteOutput(bytes, size)) {
      LogLine("the reader of the audio stream has gone away");
      failed_ = true;
      return false;
    }
    ReportProgress(placed_, expected_);
    return true;
  }

  std::uint64_t expected_;
  std::uint64_t placed_ = 0;
  std::size_t sampleBytes_ = 0;
  std::uint8_t silence_ = 0;
  std::int64_t oneSecond_ = 1;
  std::vector<std::uint8_t> zeros_;
  bool started_ = false;
  bool failed_ = false;
};

}  // namespace

int RunAudioTransfer(t_Source& source, const AudioStreamInfo& info) {
  if (const int selected = source.SelectAudio(info); selected != kExitOk) return selected;
  LogLine("transferring audio stream #" + std::to_string(info.streamNumber));
  t_WavOutput output(info.sampleCount);
  ReportProgress(0, info.sampleCount);
  const int read = source.ReadAudio(output);
  if (output.Failed()) return kExitOutputClosed;
  if (read != kExitOk) return read;
  if (!output.Started()) {
    LogLine("no audio could be decoded from stream #" + std::to_string(info.streamNumber));
    return kExitNoData;
  }
  ReportProgress(1, 1);
  LogLine("audio transfer done: " + std::to_string(output.Placed()) + " samples");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
