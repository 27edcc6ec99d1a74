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
  explicit t_AudioWriter(std::uint64_t expected) : m_expected(expected) {}

  // False ends the transfer; `m_exit` then says why.
  bool Write(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    const AVSampleFormat format = AVSampleFormat(frame->format);
    if (!m_started) {
      m_layout = SampleLayoutFor(format, m_rawBits);
      if (m_layout.bitsPerSample == 0 || channels <= 0) {
        LogLine("unsupported decoded sample format");
        m_exit = kExitBadStream;
        return false;
      }
      m_format = format;
      m_channels = channels;
      m_rate = frame->sample_rate;
      std::uint64_t mask =
          frame->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame->ch_layout.u.mask : 0;
      m_buffer = StreamingWavHeader(channels, m_rate, m_layout, mask);
      m_started = true;
    } else if (format != m_format || channels != m_channels || frame->sample_rate != m_rate) {
      LogLine("the audio format changes inside the stream");
      m_exit = kExitBadStream;
      return false;
    }
    InterleaveSamples(frame->extended_data, format, channels, frame->nb_samples, m_layout, m_buffer);
    m_written += std::uint64_t(frame->nb_samples);
    if (!WriteOutput(m_buffer.data(), m_buffer.size())) {
      LogLine("the reader of the audio stream has gone away");
      m_exit = kExitOutputClosed;
      return false;
    }
    m_buffer.clear();
    ReportProgress(m_written, m_expected);
    return true;
  }

  void SetRawBits(int bits) { m_rawBits = bits; }
  bool Started() const { return m_started; }
  std::uint64_t Written() const { return m_written; }
  int ExitCode() const { return m_exit; }

 private:
  std::uint64_t m_expected;
  std::uint64_t m_written = 0;
  bool m_started = false;
  int m_rawBits = 0;
  AVSampleFormat m_format = AV_SAMPLE_FMT_NONE;
  int m_channels = 0;
  int m_rate = 0;
  t_SampleLayout m_layout{};
  std::vector<std::uint8_t> m_buffer;
  int m_exit = kExitOk;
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
