// Request 2: one video stream, decoded, converted to the task's size and colour format
// and written as exactly frameCount raw frames. Frames are placed on the stream's
// constant-rate grid by their time stamps: a gap repeats the previous picture, a
// picture that lands on an already written slot is dropped, and the end is padded with
// the last picture, so the encoder always gets the number of frames it was promised.
// Pictures are converted into the blocks of an output queue, whose thread writes them.
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "jobs.h"
#include "media_formats.h"
#include "media_source.h"
#include "output_queue.h"
#include "proxy_log.h"

namespace n_pov::n_proxy {

namespace {

int ScaleFlagsFor(std::uint8_t method) {
  static const int flags[7] = {SWS_POINT, SWS_BILINEAR, SWS_BICUBIC, SWS_GAUSS,
                               SWS_SINC,  SWS_LANCZOS,  SWS_SPLINE};
  return flags[method];
}

struct t_ScalerFree {
  void operator()(SwsContext* c) const { sws_freeContext(c); }
};

class t_FrameConverter {
 public:
  explicit t_FrameConverter(const t_VideoSettingsBlock& settings)
      : m_settings(settings), m_layout(FrameLayoutFor(settings)) {
    m_target.reset(av_frame_alloc());
    if (!m_target) return;
    m_target->format = m_layout.scaleFormat;
    m_target->width = int(settings.outputWidth);
    m_target->height = int(settings.outputHeight);
    std::size_t offset = 0;
    m_direct = !m_layout.packRgb16;
    for (int p = 0; p < m_layout.planeCount; ++p) {
      m_offsets[p] = offset;
      m_strides[p] = m_layout.planeWidthBytes[p];
      // swscale's vector code wants 16-byte rows; other sizes go through a padded frame.
      if (offset % 16 != 0 || m_strides[p] % 16 != 0) m_direct = false;
      offset += std::size_t(m_layout.planeWidthBytes[p]) * std::size_t(m_layout.planeHeight[p]);
    }
    if (m_direct) {
      // swscale writes straight into the output block, which the frame only borrows (a
      // buffer reference that frees nothing, so swscale does not allocate one).
      static std::uint8_t borrowed;
      m_target->buf[0] = av_buffer_create(&borrowed, 1, [](void*, std::uint8_t*) {}, nullptr, 0);
      for (int p = 0; p < m_layout.planeCount; ++p) m_target->linesize[p] = m_strides[p];
      if (!m_target->buf[0]) m_target.reset();
    } else if (av_frame_get_buffer(m_target.get(), 64) < 0) {
      m_target.reset();
    }
  }

  bool Ready() const { return m_target != nullptr; }
  std::size_t FrameSize() const { return m_layout.frameSize; }

  // Converts one picture into out (FrameSize() bytes, 64 more for swscale's overrun).
  bool Convert(const AVFrame* frame, std::uint8_t* out, std::string& error) {
    bool fullRange = false;
    AVPixelFormat source = PlainPixelFormat(AVPixelFormat(frame->format), fullRange);
    fullRange = fullRange || frame->color_range == AVCOL_RANGE_JPEG;
    if (!PrepareScaler(frame, source, fullRange, error)) return false;
    if (m_direct)
      for (int p = 0; p < m_layout.planeCount; ++p) m_target->data[p] = out + m_offsets[p];
    int result = sws_scale_frame(m_scaler.get(), m_target.get(), frame);
    if (result < 0) {
      error = "picture conversion failed: " + LibraryError(result);
      return false;
    }
    if (m_direct) return true;
    if (m_layout.packRgb16) {
      PackRgb16(m_target->data, m_target->linesize, m_target->width, m_target->height, out);
      return true;
    }
    for (int p = 0; p < m_layout.planeCount; ++p)
      for (int y = 0; y < m_layout.planeHeight[p]; ++y)
        std::memcpy(out + m_offsets[p] + std::size_t(y) * m_strides[p],
                    m_target->data[p] + std::size_t(y) * m_target->linesize[p],
                    std::size_t(m_layout.planeWidthBytes[p]));
    return true;
  }

 private:
  bool PrepareScaler(const AVFrame* frame, AVPixelFormat source, bool fullRange, std::string& error) {
    if (m_scaler && frame->width == m_sourceWidth && frame->height == m_sourceHeight &&
        source == m_sourceFormat && fullRange == m_sourceFullRange)
      return true;
    // A source the decoder marks as full range is read as such; otherwise the preset says.
    const int sourceRange = (fullRange || m_settings.inputRange != 0) ? 1 : 0;
    const int outputRange = m_settings.outputRange != 0 ? 1 : 0;
    // The ranges go in before initialisation: swscale picks its plain-copy path for equal
    // formats and sizes at that point, and that path would skip a range change.
    m_scaler.reset(sws_alloc_context());
    SwsContext* c = m_scaler.get();
    bool ok = c != nullptr && av_opt_set_int(c, "srcw", frame->width, 0) >= 0 &&
              av_opt_set_int(c, "srch", frame->height, 0) >= 0 &&
              av_opt_set_int(c, "src_format", source, 0) >= 0 &&
              av_opt_set_int(c, "dstw", m_settings.outputWidth, 0) >= 0 &&
              av_opt_set_int(c, "dsth", m_settings.outputHeight, 0) >= 0 &&
              av_opt_set_int(c, "dst_format", m_layout.scaleFormat, 0) >= 0 &&
              av_opt_set_int(c, "sws_flags", ScaleFlagsFor(m_settings.resizeMethod), 0) >= 0 &&
              av_opt_set_int(c, "src_range", sourceRange, 0) >= 0 &&
              av_opt_set_int(c, "dst_range", outputRange, 0) >= 0 &&
              // slices on every core, as ffmpeg's scale filter does (left alone where unknown)
              (av_opt_set_int(c, "threads", 0, 0), true) &&
              sws_init_context(c, nullptr, nullptr) >= 0;
    if (!ok) {
      m_scaler.reset();
      const char* name = av_get_pix_fmt_name(source);
      error = std::string("cannot convert ") + (name ? name : "these") + " pictures";
      return false;
    }
    const int* table = sws_getCoefficients(m_settings.standard == 1 ? SWS_CS_ITU709 : SWS_CS_ITU601);
    sws_setColorspaceDetails(c, table, sourceRange, table, outputRange, 0, 1 << 16, 1 << 16);
    m_sourceWidth = frame->width;
    m_sourceHeight = frame->height;
    m_sourceFormat = source;
    m_sourceFullRange = fullRange;
    return true;
  }

  t_VideoSettingsBlock m_settings;
  t_FrameLayout m_layout;
  std::size_t m_offsets[4] = {};
  int m_strides[4] = {};
  bool m_direct = false;
  t_Frame m_target;  // swscale's destination: the output block itself, or a padded frame
  std::unique_ptr<SwsContext, t_ScalerFree> m_scaler;
  int m_sourceWidth = 0, m_sourceHeight = 0;
  AVPixelFormat m_sourceFormat = AV_PIX_FMT_NONE;
  bool m_sourceFullRange = false;
};

class t_FramePlacer {
 public:
  t_FramePlacer(t_FrameConverter& converter, t_OutputQueue& output, const AVStream* stream,
                const VideoStreamInfo& info)
      : m_converter(converter),
        m_output(output),
        m_timeBase(stream->time_base),
        m_slot{int(info.fpsDenominator), int(info.fpsNumerator)},
        m_total(info.frameCount) {}

  bool Done() const { return m_written >= m_total; }
  std::uint64_t Written() const { return m_written; }
  int ExitCode() const { return m_exit; }

  // False ends the transfer (an error, or all frames written: see Done()).
  bool Place(const AVFrame* frame) {
    if (Done()) return false;
    std::uint64_t slot = m_written;
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
      if (!m_haveOrigin) m_origin = stamp, m_haveOrigin = true;
      std::int64_t at = av_rescale_q(stamp - m_origin, m_timeBase, m_slot);
      if (at < std::int64_t(m_written)) return true;  // its slot is already filled
      slot = std::uint64_t(at);
    }
    if (m_written > 0)
      while (m_written < slot && !Done())
        if (!Emit()) return false;
    if (Done()) return false;
    std::uint8_t* block = m_output.Acquire();
    if (block == nullptr) return Gone();
    std::string error;
    if (!m_converter.Convert(frame, block, error)) {
      LogLine(error);
      m_exit = kExitBadStream;
      return false;
    }
    m_last = block;
    return Emit();
  }

  // Pads the end with the last picture.
  bool Finish() {
    if (m_written == 0) {
      LogLine("no picture could be decoded");
      m_exit = kExitNoData;
      return false;
    }
    while (!Done())
      if (!Emit()) return false;
    return true;
  }

  // Waits for the queued writes; false (and the exit code set) when one failed.
  bool Flush() { return m_output.Finish() || Gone(); }

 private:
  bool Emit() {
    if (!m_output.Push(m_last)) return Gone();
    ++m_written;
    return true;
  }

  bool Gone() {
    LogLine("the reader of the video stream has gone away");
    m_exit = kExitOutputClosed;
    return false;
  }

  t_FrameConverter& m_converter;
  t_OutputQueue& m_output;
  const std::uint8_t* m_last = nullptr;
  AVRational m_timeBase;
  AVRational m_slot;
  std::uint64_t m_total;
  std::uint64_t m_written = 0;
  bool m_haveOrigin = false;
  std::int64_t m_origin = 0;
  int m_exit = kExitOk;
};

bool DecodeAndPlace(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                    t_FramePlacer& placer) {
  int sent = avcodec_send_packet(decoder, packet);
  if (sent < 0 && sent != AVERROR(EAGAIN) && packet != nullptr) return true;  // damaged packet: skip
  while (avcodec_receive_frame(decoder, frame) >= 0) {
    bool ok = placer.Place(frame);
    av_frame_unref(frame);
    if (!ok) return false;
  }
  return true;
}

}  // namespace

int RunVideoTransfer(const std::string& path, const VideoStreamInfo& info,
                     const t_VideoSettingsBlock& settings) {
  t_Input input;
  std::string error;
  if (!OpenSource(path, input, error)) {
    LogLine(error);
    return kExitBadSource;
  }
  AVStream* stream = FindStream(input.get(), info.streamNumber, AVMEDIA_TYPE_VIDEO, error);
  t_Decoder decoder;
  if (stream == nullptr || !OpenDecoder(stream, decoder, error)) {
    LogLine(error);
    return kExitBadStream;
  }
  DiscardAllBut(input.get(), stream);
  t_FrameConverter converter(settings);
  if (!converter.Ready()) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  LogLine("transferring video stream #" + std::to_string(info.streamNumber) + " as " +
          std::to_string(info.frameCount) + " frames of " + std::to_string(settings.outputWidth) +
          "x" + std::to_string(settings.outputHeight) + ", " +
          av_get_pix_fmt_name(FrameLayoutFor(settings).scaleFormat));
  // Three blocks: one being written, one waiting, one being converted into.
  t_OutputQueue output(converter.FrameSize(), 3, info.frameCount);
  if (!output.Ready()) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  t_FramePlacer placer(converter, output, stream, info);
  t_Packet packet(av_packet_alloc());
  t_Frame frame(av_frame_alloc());
  bool going = true;
  while (going && av_read_frame(input.get(), packet.get()) >= 0) {
    if (packet->stream_index == stream->index)
      going = DecodeAndPlace(decoder.get(), packet.get(), frame.get(), placer);
    av_packet_unref(packet.get());
  }
  if (going) going = DecodeAndPlace(decoder.get(), nullptr, frame.get(), placer);
  if (placer.ExitCode() != kExitOk) return placer.ExitCode();
  if (!placer.Done() && !placer.Finish()) return placer.ExitCode();
  if (!placer.Flush()) return placer.ExitCode();
  LogLine("video transfer done: " + std::to_string(placer.Written()) + " frames");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
