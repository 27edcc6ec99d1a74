#include "bundle/zizivav/frame_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace n_pov::n_proxy {

namespace {

int ScaleFlagsFor(std::uint8_t method) {
  static const int flags[7] = {SWS_POINT, SWS_BILINEAR, SWS_BICUBIC, SWS_GAUSS,
                               SWS_SINC,  SWS_LANCZOS,  SWS_SPLINE};
  return flags[method];
}

}  // namespace

t_FrameConverter::t_FrameConverter(const t_VideoSettingsBlock& settings)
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

bool t_FrameConverter::Convert(const AVFrame* frame, std::uint8_t* out, std::string& error) {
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

bool t_FrameConverter::PrepareScaler(const AVFrame* frame, AVPixelFormat source, bool fullRange,
                                     std::string& error) {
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

}  // namespace n_pov::n_proxy
