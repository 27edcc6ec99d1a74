/*
 * Turns each decoded frame into the task's raw frame. The constructor fixes the output layout and
 * decides whether swscale can write straight into the caller's block. Convert rebuilds the swscale
 * context only when the source changes. A turned source is first scaled into turned_ as it lies,
 * then rotated plane by plane into target_. Without direct writing, target_ is a padded frame
 * whose rows are afterwards copied into the output, or packed for 16-bit RGB.
 */
#include "bundle/zizivav/frame_converter.h"

#include <cstring>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include "bundle/zizivav/picture_turn.h"

namespace n_pov::n_proxy {

namespace {

// Indexed by the method's byte in enum order, point first and spline last.
int ScaleFlagsFor(t_ResizeMethod method) {
  static const int flags[7] = {SWS_POINT, SWS_BILINEAR, SWS_BICUBIC, SWS_GAUSS,
                               SWS_SINC,  SWS_LANCZOS,  SWS_SPLINE};
  return flags[static_cast<std::uint8_t>(method)];
}

}  // namespace

t_FrameConverter::t_FrameConverter(const t_VideoSettingsBlock& settings, std::uint16_t turn)
    : settings_(settings), layout_(FrameLayoutFor(settings)), turn_(turn % 360) {
  target_.reset(av_frame_alloc());
  if (!target_) return;
  target_->format = layout_.scaleFormat;
  target_->width = static_cast<int>(settings.outputWidth);
  target_->height = static_cast<int>(settings.outputHeight);
  std::size_t offset = 0;
  // Direct writing needs an unturned picture and no 16-bit RGB packing; the loop below can still
  // clear it.
  direct_ = !layout_.packRgb16 && turn_ == 0;
  // Planes sit back to back in the output. For 1920x1080 4:2:0 at 8 bits, luma takes 2073600
  // bytes. The first chroma plane starts there with 960-byte rows, and the second starts at
  // 2073600 + 960*540 = 2592000. Every offset and stride is a multiple of 16, so that layout stays
  // direct.
  for (int p = 0; p < layout_.planeCount; ++p) {
    offsets_[p] = offset;
    strides_[p] = layout_.planeWidthBytes[p];
    // swscale's vector code wants 16-byte rows; other sizes go through a padded frame.
    if (offset % 16 != 0 || strides_[p] % 16 != 0) direct_ = false;
    offset += static_cast<std::size_t>(layout_.planeWidthBytes[p]) *
              static_cast<std::size_t>(layout_.planeHeight[p]);
  }
  if (direct_) {
    // swscale writes straight into the output block, which the frame only borrows (a
    // buffer reference that frees nothing, so swscale does not allocate one).
    static std::uint8_t borrowed;
    // The static byte and the no-op free only give the reference something to point at; the real
    // plane pointers are set to each output block in Convert.
    target_->buf[0] = av_buffer_create(
        &borrowed, 1, [](void*, std::uint8_t*) {}, nullptr, 0);
    for (int p = 0; p < layout_.planeCount; ++p) target_->linesize[p] = strides_[p];
    // A failed reference or allocation leaves target_ null, which Ready() reports.
    if (!target_->buf[0]) target_.reset();
  } else if (av_frame_get_buffer(target_.get(), 64) < 0) {
    target_.reset();
  }
  if (target_ && turn_ != 0 && !PrepareTurn()) target_.reset();
}

// swscale writes the picture as it lies; a quarter turn of 4:2:2 would make it 4:4:0, so
// that is scaled to 4:4:4 and its chroma halved across after the turn.
bool t_FrameConverter::PrepareTurn() {
  turned_.reset(av_frame_alloc());
  if (!turned_) return false;
  const bool quarter = turn_ == 90 || turn_ == 270;
  AVPixelFormat format = layout_.scaleFormat;
  if (quarter && format == AV_PIX_FMT_YUV422P) format = AV_PIX_FMT_YUV444P;
  if (quarter && format == AV_PIX_FMT_YUV422P10LE) format = AV_PIX_FMT_YUV444P10LE;
  turned_->format = format;
  // For 90 or 270 the sizes swap: an upright 1080x1920 target is scaled from a 1920x1080 picture
  // as the source lies.
  turned_->width = quarter ? target_->height : target_->width;
  turned_->height = quarter ? target_->width : target_->height;
  if (av_frame_get_buffer(turned_.get(), 64) < 0) return false;
  if (format != layout_.scaleFormat) {
    const int bytes = settings_.bitDepth > 8 ? 2 : 1;
    // scratch_ holds one turned chroma plane at full width, target width times height in sample
    // bytes; its being non-empty is what tells TurnIntoTarget to halve.
    scratch_.resize(static_cast<std::size_t>(target_->width) * target_->height * bytes);
  }
  return true;
}

void t_FrameConverter::TurnIntoTarget() {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(turned_->format));
  // Bytes per sample: a packed format's step (3 for RGB24), else 2 above 8 bits and 1 otherwise.
  const int bytes = !(d->flags & AV_PIX_FMT_FLAG_PLANAR) ? d->comp[0].step
                    : d->comp[0].depth > 8               ? 2
                                                         : 1;
  const bool halve = !scratch_.empty();
  for (int p = 0; p < av_pix_fmt_count_planes(AVPixelFormat(turned_->format)); ++p) {
    const int w = p == 0 ? turned_->width : AV_CEIL_RSHIFT(turned_->width, d->log2_chroma_w);
    const int h = p == 0 ? turned_->height : AV_CEIL_RSHIFT(turned_->height, d->log2_chroma_h);
    // The chroma plane turns into scratch_, which is h wide, then HalveWidth writes half as many
    // columns into the target's 4:2:2 plane.
    if (halve && p > 0) {
      const int stride = h * bytes;  // the turned plane is h wide
      TurnPlane(turned_->data[p], turned_->linesize[p], w, h, bytes, turn_, scratch_.data(),
                stride);
      HalveWidth(scratch_.data(), stride, h, w, bytes, target_->data[p], target_->linesize[p]);
    } else {
      TurnPlane(turned_->data[p], turned_->linesize[p], w, h, bytes, turn_, target_->data[p],
                target_->linesize[p]);
    }
  }
}

bool t_FrameConverter::Convert(const AVFrame* frame, std::uint8_t* out, std::string& error) {
  bool fullRange = false;
  AVPixelFormat source = PlainPixelFormat(AVPixelFormat(frame->format), fullRange);
  // Either a YUVJ format or the frame's own full-range flag marks the source as full range.
  fullRange = fullRange || frame->color_range == AVCOL_RANGE_JPEG;
  if (!PrepareScaler(frame, source, fullRange, error)) return false;
  if (direct_) {
    for (int p = 0; p < layout_.planeCount; ++p) target_->data[p] = out + offsets_[p];
  }
  // With a turn, swscale fills turned_ and TurnIntoTarget then writes target_; otherwise swscale
  // fills target_.
  int result = sws_scale_frame(scaler_.get(), turned_ ? turned_.get() : target_.get(), frame);
  if (result < 0) {
    error = "picture conversion failed: " + LibraryError(result);
    return false;
  }
  if (turned_) TurnIntoTarget();
  if (direct_) return true;
  if (layout_.packRgb16) {
    PackRgb16(target_->data, target_->linesize, target_->width, target_->height, out);
    return true;
  }
  // Row by row, because the padded frame's linesize can exceed the packed row width.
  for (int p = 0; p < layout_.planeCount; ++p) {
    for (int y = 0; y < layout_.planeHeight[p]; ++y) {
      std::memcpy(out + offsets_[p] + static_cast<std::size_t>(y) * strides_[p],
                  target_->data[p] + static_cast<std::size_t>(y) * target_->linesize[p],
                  static_cast<std::size_t>(layout_.planeWidthBytes[p]));
    }
  }
  return true;
}

bool t_FrameConverter::PrepareScaler(const AVFrame* frame, AVPixelFormat source, bool fullRange,
                                     std::string& error) {
  // The context is kept while width, height, plain format and range all match the last frame; a
  // mid-stream size change builds a new one.
  if (scaler_ && frame->width == sourceWidth_ && frame->height == sourceHeight_ &&
      source == sourceFormat_ && fullRange == sourceFullRange_) {
    return true;
  }
  // A source the decoder marks as full range is read as such; otherwise the preset says.
  const int sourceRange = (fullRange || settings_.inputRange == kRangePc) ? 1 : 0;
  const int outputRange = settings_.outputRange == kRangePc ? 1 : 0;
  // The ranges go in before initialisation: swscale picks its plain-copy path for equal
  // formats and sizes at that point, and that path would skip a range change.
  scaler_.reset(sws_alloc_context());
  SwsContext* c = scaler_.get();
  bool ok = c != nullptr && av_opt_set_int(c, "srcw", frame->width, 0) >= 0 &&
            av_opt_set_int(c, "srch", frame->height, 0) >= 0 &&
            av_opt_set_int(c, "src_format", source, 0) >= 0 &&
            av_opt_set_int(c, "dstw", turned_ ? turned_->width : target_->width, 0) >= 0 &&
            av_opt_set_int(c, "dsth", turned_ ? turned_->height : target_->height, 0) >= 0 &&
            av_opt_set_int(c, "dst_format", turned_ ? turned_->format : target_->format, 0) >= 0 &&
            av_opt_set_int(c, "sws_flags", ScaleFlagsFor(settings_.resizeMethod), 0) >= 0 &&
            av_opt_set_int(c, "src_range", sourceRange, 0) >= 0 &&
            av_opt_set_int(c, "dst_range", outputRange, 0) >= 0 &&
            // slices on every core, as ffmpeg's scale filter does (left alone where unknown)
            (av_opt_set_int(c, "threads", 0, 0), true) &&
            sws_init_context(c, nullptr, nullptr) >= 0;
  if (!ok) {
    scaler_.reset();
    const char* name = av_get_pix_fmt_name(source);
    error = std::string("cannot convert ") + (name ? name : "these") + " pictures";
    return false;
  }
  // One table serves both sides, so only range and format change, never the matrix; anything but
  // BT.2020 or BT.709 uses BT.601.
  const int* table = sws_getCoefficients(settings_.standard == kStandardBt2020  ? SWS_CS_BT2020
                                         : settings_.standard == kStandardBt709 ? SWS_CS_ITU709
                                                                                : SWS_CS_ITU601);
  // Brightness 0 with contrast and saturation at 1 << 16, which is 1.0 in 16.16 fixed point, leave
  // levels untouched apart from the range change.
  sws_setColorspaceDetails(c, table, sourceRange, table, outputRange, 0, 1 << 16, 1 << 16);
  sourceWidth_ = frame->width;
  sourceHeight_ = frame->height;
  sourceFormat_ = source;
  sourceFullRange_ = fullRange;
  return true;
}

}  // namespace n_pov::n_proxy
