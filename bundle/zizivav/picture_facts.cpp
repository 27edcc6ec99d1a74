/*
 * Fills a VideoStreamInfo record with how a stream's pictures are meant to be shown: sample
 * aspect, the clockwise turn from the display matrix, field order, colour codes and range, and
 * HDR10 mastering and light levels. DescribePictures reads the container and codec parameters and
 * the stream's side data. When WantsFirstPicture finds a PQ stream still without mastering data,
 * DescribeFromPicture fills it from a decoded frame's side data. Out-of-range values are clamped
 * into the record's fixed-width fields rather than rejected.
 */
#include "bundle/zizivav/picture_facts.h"

#include <cmath>

extern "C" {
#include <libavutil/display.h>
#include <libavutil/mastering_display_metadata.h>
}

namespace n_pov::n_proxy {

namespace {

// Each two-letter FFmpeg order maps by its first letter; unknown and progressive orders both
// become progressive.
t_FieldOrder FieldOrderOf(AVFieldOrder order) {
  switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB: return kTopFieldFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT: return kBottomFieldFirst;
    default: return kProgressive;
  }
}

// Anything that does not fit a byte becomes 2, the code FFmpeg uses for an unspecified primaries,
// transfer or matrix.
std::uint8_t Code(int value) {
  return value >= 0 && value <= 255 ? static_cast<std::uint8_t>(value) : 2;
}

// Chromaticities in 0.00002 units and luminance in 0.0001 cd/m2, as HEVC's SEI counts them.
std::uint16_t Chromaticity(AVRational value) {
  // For example, a white point x of 0.3127 gives 15635; the result is clamped to 0..50000, that is
  // 0.0 to 1.0.
  const long scaled = std::lround(av_q2d(value) * 50000.0);
  return static_cast<std::uint16_t>(scaled < 0 ? 0 : scaled > 50000 ? 50000 : scaled);
}

std::uint32_t Luminance(AVRational value) {
  // For example, 1000 cd/m2 gives 10000000 and 0.005 cd/m2 gives 50; the cap at 4e9 keeps the
  // value inside 32 bits.
  const double scaled = av_q2d(value) * 10000.0;
  return scaled <= 0     ? 0
         : scaled >= 4e9 ? 4000000000u
                         : static_cast<std::uint32_t>(std::lround(scaled));
}

void StoreMastering(const AVMasteringDisplayMetadata* m, VideoStreamInfo& info) {
  // Both halves are needed; otherwise the record and its flag stay as they were.
  if (m->has_primaries && m->has_luminance) {
    // FFmpeg keeps R, G, B; the record keeps G, B, R as the SEI does.
    static const int order[3] = {1, 2, 0};
    for (int i = 0; i < 3; ++i) {
      info.masteringPrimaries[2 * i] = Chromaticity(m->display_primaries[order[i]][0]);
      info.masteringPrimaries[2 * i + 1] = Chromaticity(m->display_primaries[order[i]][1]);
    }
    info.masteringPrimaries[6] = Chromaticity(m->white_point[0]);
    info.masteringPrimaries[7] = Chromaticity(m->white_point[1]);
    info.masteringMaxLuminance = Luminance(m->max_luminance);
    info.masteringMinLuminance = Luminance(m->min_luminance);
    info.hdrFlags |= kHasMasteringDisplay;
  }
}

void StoreLightLevel(const AVContentLightMetadata* light, VideoStreamInfo& info) {
  // MaxCLL and MaxFALL are clamped to 65535 to fit the record's 16-bit fields.
  info.maxContentLight = static_cast<std::uint16_t>(light->MaxCLL > 65535 ? 65535 : light->MaxCLL);
  info.maxFrameAverageLight =
      static_cast<std::uint16_t>(light->MaxFALL > 65535 ? 65535 : light->MaxFALL);
  info.hdrFlags |= kHasLightLevel;
}

// Side data shorter than FFmpeg's struct is ignored, so the casts below never read past the
// buffer.
void DescribeHdr(const AVStream* stream, VideoStreamInfo& info) {
  std::size_t size = 0;
  const std::uint8_t* data =
      av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, &size);
  if (data != nullptr && size >= sizeof(AVMasteringDisplayMetadata)) {
    StoreMastering(reinterpret_cast<const AVMasteringDisplayMetadata*>(data), info);
  }
  data = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, &size);
  if (data != nullptr && size >= sizeof(AVContentLightMetadata)) {
    StoreLightLevel(reinterpret_cast<const AVContentLightMetadata*>(data), info);
  }
}

}  // namespace

// For example, 90 counter-clockwise gives fmod(-90) = -90, then 270 clockwise, 3 quarters, 270. An
// angle of 359.6 rounds to 4 quarters, which the final % 4 folds to 0. An angle of 45 is 45
// degrees off its nearest quarter and gives 0.
std::uint16_t UprightTurn(double counterClockwiseDegrees) {
  if (!std::isfinite(counterClockwiseDegrees)) return 0;
  double clockwise = std::fmod(-counterClockwiseDegrees, 360.0);
  if (clockwise < 0) clockwise += 360.0;
  const double quarters = std::round(clockwise / 90.0);
  if (std::fabs(clockwise - quarters * 90.0) > 1.0) return 0;
  return static_cast<std::uint16_t>(static_cast<int>(quarters) % 4 * 90);
}

void StoreSampleAspect(AVRational sar, VideoStreamInfo& info) {
  // Cleared first, so an unknown or square ratio leaves 0/0 even in a record that held an earlier
  // value.
  info.sarNumerator = info.sarDenominator = 0;
  if (sar.num <= 0 || sar.den <= 0) return;
  int num = 0, den = 0;
  // Both terms are kept within 65535. For example, 64/48 reduces to 4/3, while 10/10 reduces to
  // 1/1 and is treated as square.
  av_reduce(&num, &den, sar.num, sar.den, 65535);
  if (num <= 0 || den <= 0 || num == den) return;
  info.sarNumerator = static_cast<std::uint32_t>(num);
  info.sarDenominator = static_cast<std::uint32_t>(den);
}

// True only for a PQ transfer whose mastering display was not found in the container.
bool WantsFirstPicture(const VideoStreamInfo& info) {
  return info.colourTransfer == kTransferPq && !(info.hdrFlags & kHasMasteringDisplay);
}

// Mastering data from the picture is always stored when present, replacing anything already there.
void DescribeFromPicture(const AVFrame* frame, VideoStreamInfo& info) {
  if (const AVFrameSideData* data =
          av_frame_get_side_data(frame, AV_FRAME_DATA_MASTERING_DISPLAY_METADATA)) {
    StoreMastering(reinterpret_cast<const AVMasteringDisplayMetadata*>(data->data), info);
  }
  // Light levels already found in the container take precedence over the picture's.
  if (!(info.hdrFlags & kHasLightLevel)) {
    if (const AVFrameSideData* data =
            av_frame_get_side_data(frame, AV_FRAME_DATA_CONTENT_LIGHT_LEVEL)) {
      StoreLightLevel(reinterpret_cast<const AVContentLightMetadata*>(data->data), info);
    }
  }
}

void DescribePictures(AVFormatContext* input, AVStream* stream, VideoStreamInfo& info) {
  const AVCodecParameters* par = stream->codecpar;
  // With no frame given, the guess comes from the stream and its codec parameters only.
  StoreSampleAspect(av_guess_sample_aspect_ratio(input, stream, nullptr), info);
  std::size_t size = 0;
  const std::uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A display matrix is nine 32-bit values; shorter side data leaves the rotation as it was.
  if (matrix != nullptr && size >= 9 * sizeof(std::int32_t)) {
    info.rotation =
        UprightTurn(av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix)));
  }
  info.fieldOrder = FieldOrderOf(par->field_order);
  // DV is interlaced, bottom field first, at its two standard sizes, though AVI says nothing.
  if (par->field_order == AV_FIELD_UNKNOWN && par->codec_id == AV_CODEC_ID_DVVIDEO &&
      (par->height == 480 || par->height == 576)) {
    info.fieldOrder = kBottomFieldFirst;
  }
  info.colourPrimaries = Code(par->color_primaries);
  info.colourTransfer = Code(par->color_trc);
  info.colourMatrix = Code(par->color_space);
  // The record uses 1 for limited range, 2 for full range and 0 when unspecified.
  info.colourRange = par->color_range == AVCOL_RANGE_MPEG   ? 1
                     : par->color_range == AVCOL_RANGE_JPEG ? 2
                                                            : 0;
  DescribeHdr(stream, info);
}

}  // namespace n_pov::n_proxy
