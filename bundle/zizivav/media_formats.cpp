/*
 * Maps between libav's picture and sample formats and what the pipe carries. ClassifyPixelFormat
 * and SampleLayoutFor describe a source in the stream record's terms. FrameLayoutFor and PackRgb16
 * fix the bytes of each output video frame. InterleaveSamples and StreamingWavHeader produce the
 * audio stream. The layout SampleLayoutFor picks for a format is the width InterleaveSamples
 * writes for it, so the two must agree.
 */
#include "bundle/zizivav/media_formats.h"

#include <cstring>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace n_pov::n_proxy {

bool ClassifyPixelFormat(AVPixelFormat format, t_PictureClass& result) {
  const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(format);
  // Unknown or componentless formats, hardware surfaces and bitstream formats get false.
  if (desc == nullptr || desc->nb_components == 0) return false;
  if (desc->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)) return false;
  // Any depth above 8 bits, 10 or 12 alike, is reported as 16; palette formats count as RGB below.
  result.bitsPerSample = desc->comp[0].depth > 8 ? 16 : 8;
  bool rgb = (desc->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) != 0;
  result.colorSpace = rgb ? kColourRgb : kColourYCbCr;
  // Grey pictures carry no chroma to lose, so they count as 4:4:4. Rarer layouts are
  // filed under the class with at least as little chroma (4:1:1 and 4:4:0 as 4:2:0).
  bool grey = !rgb && desc->nb_components <= 2;
  if (rgb || grey) {
    result.subsampling = kSubsampling444;
  } else if (desc->log2_chroma_h > 0 || desc->log2_chroma_w > 1) {
    result.subsampling = kSubsampling420;
  } else {
    result.subsampling = desc->log2_chroma_w == 1 ? kSubsampling422 : kSubsampling444;
  }
  return true;
}

AVPixelFormat PlainPixelFormat(AVPixelFormat format, bool& fullRange) {
  // Set first and cleared in the default branch, so only the five YUVJ formats report full range,
  // each mapped to the same layout without the J.
  fullRange = true;
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: return AV_PIX_FMT_YUV411P;
    default: fullRange = false; return format;
  }
}

t_FrameLayout FrameLayoutFor(const t_VideoSettingsBlock& s) {
  t_FrameLayout layout{};
  const int w = static_cast<int>(s.outputWidth), h = static_cast<int>(s.outputHeight);
  const int bytes = s.bitDepth > 8 ? 2 : 1;
  if (s.colorSpace == kColourRgb) {
    // 10-bit RGB is scaled to planar GBR and packed afterwards, so the plane entry describes the
    // packed output: 1920 wide gives 1920*3*2 = 11520 bytes a row.
    layout.scaleFormat = bytes == 1 ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_GBRP10LE;
    layout.packRgb16 = bytes == 2;
    layout.planeCount = 1;
    layout.planeWidthBytes[0] = w * 3 * bytes;
    layout.planeHeight[0] = h;
  } else {
    static const AVPixelFormat formats[3][2] = {{AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV444P10LE},
                                                {AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P10LE},
                                                {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE}};
    // Indexed by the subsampling code and by bytes - 1, so 10 bits picks the second column.
    layout.scaleFormat = formats[s.subsampling][bytes - 1];
    layout.planeCount = 3;
    // Halved chroma sizes round down: a width of 1919 gives 959-sample chroma rows.
    int cw = s.subsampling != kSubsampling444 ? w / 2 : w;
    int ch = s.subsampling == kSubsampling420 ? h / 2 : h;
    layout.planeWidthBytes[0] = w * bytes;
    layout.planeHeight[0] = h;
    for (int p = 1; p < 3; ++p) {
      layout.planeWidthBytes[p] = cw * bytes;
      layout.planeHeight[p] = ch;
    }
  }
  // The size sums the planes. For 1920x1080 4:2:0 at 10 bits that is 3840*1080 + 2*(1920*540) =
  // 4147200 + 2073600 = 6220800 bytes.
  layout.frameSize = 0;
  for (int p = 0; p < layout.planeCount; ++p) {
    layout.frameSize += static_cast<std::size_t>(layout.planeWidthBytes[p]) *
                        static_cast<std::size_t>(layout.planeHeight[p]);
  }
  return layout;
}

void PackRgb16(const std::uint8_t* const planes[3], const int strides[3], int width, int height,
               std::uint8_t* out) {
  // swscale's planar GBR order: plane 0 green, 1 blue, 2 red.
  for (int y = 0; y < height; ++y) {
    auto g = reinterpret_cast<const std::uint16_t*>(planes[0] +
                                                    static_cast<std::ptrdiff_t>(y) * strides[0]);
    auto b = reinterpret_cast<const std::uint16_t*>(planes[1] +
                                                    static_cast<std::ptrdiff_t>(y) * strides[1]);
    auto r = reinterpret_cast<const std::uint16_t*>(planes[2] +
                                                    static_cast<std::ptrdiff_t>(y) * strides[2]);
    for (int x = 0; x < width; ++x) {
      // Written as R, G, B, each 16-bit value in host byte order, 6 bytes a pixel.
      std::uint16_t rgb[3] = {r[x], g[x], b[x]};
      std::memcpy(out, rgb, 6);
      out += 6;
    }
  }
}

t_SampleLayout SampleLayoutFor(AVSampleFormat format, int bitsPerRawSample) {
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8: return {8, t_SampleKind::kInteger};
    case AV_SAMPLE_FMT_S16: return {16, t_SampleKind::kInteger};
    case AV_SAMPLE_FMT_S32:
      // 32-bit integers whose decoder reports 1 to 24 raw bits go out as 24-bit; 0 or more bits
      // keep 32.
      return {static_cast<std::uint8_t>(bitsPerRawSample > 0 && bitsPerRawSample <= 24 ? 24 : 32),
              t_SampleKind::kInteger};
    // 64-bit integers narrow to 32 bits and doubles to float; any other format gets kNone with 0
    // bits.
    case AV_SAMPLE_FMT_S64: return {32, t_SampleKind::kInteger};
    case AV_SAMPLE_FMT_FLT:
    case AV_SAMPLE_FMT_DBL: return {32, t_SampleKind::kFloat};
    default: return {0, t_SampleKind::kNone};
  }
}

namespace {

// Sample i of channel c comes from its own plane when planar, else from the one buffer at element
// i*channelCount + c. Output is interleaved, outBytes per sample. With 2 channels, sample 5 of
// channel 1 is element 11.
template <typename In, typename Convert>
void Interleave(const std::uint8_t* const* channels, bool planar, int channelCount, int count,
                int outBytes, Convert convert, std::uint8_t* out) {
  for (int i = 0; i < count; ++i) {
    for (int c = 0; c < channelCount; ++c) {
      In value;
      const std::uint8_t* from =
          planar ? channels[c] + static_cast<std::size_t>(i) * sizeof(In)
                 : channels[0] + (static_cast<std::size_t>(i) * channelCount + c) * sizeof(In);
      std::memcpy(&value, from, sizeof value);
      convert(value, out);
      out += outBytes;
    }
  }
}

// How one sample goes out: as it is, or narrowed to what the pipe carries.
void PutByte(std::uint8_t v, std::uint8_t* o) { *o = v; }
void PutInt16(std::int16_t v, std::uint8_t* o) { std::memcpy(o, &v, 2); }
void PutInt32(std::int32_t v, std::uint8_t* o) { std::memcpy(o, &v, 4); }
void PutFloat(float v, std::uint8_t* o) { std::memcpy(o, &v, 4); }

void PutTop24(std::int32_t v, std::uint8_t* o) {
  // Keeps the top 24 bits, low byte first: 0x12345600 goes out as 0x56, 0x34, 0x12.
  std::uint32_t u = static_cast<std::uint32_t>(v) >> 8;
  o[0] = static_cast<std::uint8_t>(u);
  o[1] = static_cast<std::uint8_t>(u >> 8);
  o[2] = static_cast<std::uint8_t>(u >> 16);
}

void PutTop32(std::int64_t v, std::uint8_t* o) {
  // Keeps the high 32 bits, dropping the low half.
  std::int32_t high = static_cast<std::int32_t>(v >> 32);
  std::memcpy(o, &high, 4);
}

void PutDoubleAsFloat(double v, std::uint8_t* o) {
  float f = static_cast<float>(v);
  std::memcpy(o, &f, 4);
}

}  // namespace

void InterleaveSamples(const std::uint8_t* const* channels, AVSampleFormat format, int channelCount,
                       int count, const t_SampleLayout& layout, std::vector<std::uint8_t>& out) {
  // outBytes must be SampleLayoutFor's width for this format: only the S32 branch reads it, to
  // pick 24 or 32 bits.
  const int outBytes = layout.bitsPerSample / 8;
  const std::size_t start = out.size();
  // Appends count * channels * outBytes bytes, e.g. 1024 stereo samples at 24 bits add 6144; an
  // unknown format shrinks out back to its size on entry.
  out.resize(start + static_cast<std::size_t>(count) * channelCount * outBytes);
  std::uint8_t* to = out.data() + start;
  const bool planar = av_sample_fmt_is_planar(format) != 0;
  switch (av_get_packed_sample_fmt(format)) {
    case AV_SAMPLE_FMT_U8:
      Interleave<std::uint8_t>(channels, planar, channelCount, count, 1, PutByte, to);
      break;
    case AV_SAMPLE_FMT_S16:
      Interleave<std::int16_t>(channels, planar, channelCount, count, 2, PutInt16, to);
      break;
    case AV_SAMPLE_FMT_S32:
      if (outBytes == 3) {
        Interleave<std::int32_t>(channels, planar, channelCount, count, 3, PutTop24, to);
      } else {
        Interleave<std::int32_t>(channels, planar, channelCount, count, 4, PutInt32, to);
      }
      break;
    case AV_SAMPLE_FMT_S64:
      Interleave<std::int64_t>(channels, planar, channelCount, count, 4, PutTop32, to);
      break;
    case AV_SAMPLE_FMT_FLT:
      Interleave<float>(channels, planar, channelCount, count, 4, PutFloat, to);
      break;
    case AV_SAMPLE_FMT_DBL:
      Interleave<double>(channels, planar, channelCount, count, 4, PutDoubleAsFloat, to);
      break;
    default: out.resize(start); break;
  }
}

namespace {

void PutU16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  PutU16(out, v & 0xFFFF);
  PutU16(out, v >> 16);
}

// Byte by byte: mingw's g++ 12 takes a range insert into the fresh vector for an overflow.
void PutTag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> StreamingWavHeader(int channels, int sampleRate,
                                             const t_SampleLayout& layout,
                                             std::uint64_t channelMask) {
  const unsigned formatTag = layout.sampleKind == t_SampleKind::kFloat ? 3 : 1;  // IEEE float : PCM
  // More than two channels or samples wider than 16 bits take the 40-byte extensible fmt chunk
  // instead of the 16-byte one.
  const bool extensible = channels > 2 || layout.bitsPerSample > 16;
  // One frame across all channels: 6 channels of 24 bits make 18 bytes, and the byte rate is
  // sampleRate times that.
  const unsigned blockAlign = static_cast<unsigned>(channels) * layout.bitsPerSample / 8;
  std::vector<std::uint8_t> out;
  PutTag(out, "RIFF");
  // Both sizes are left at their maximum because the stream is written before its length is known.
  PutU32(out, 0xFFFFFFFF);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, extensible ? 40 : 16);
  PutU16(out, extensible ? 0xFFFE : formatTag);
  PutU16(out, static_cast<unsigned>(channels));
  PutU32(out, static_cast<std::uint32_t>(sampleRate));
  PutU32(out, static_cast<std::uint32_t>(sampleRate) * blockAlign);
  PutU16(out, blockAlign);
  PutU16(out, layout.bitsPerSample);
  if (extensible) {
    // 22 counts what follows: valid bits (2), mask (4) and the 16-byte subformat, which is the
    // format tag's 2 bytes plus the fixed 14-byte tail.
    PutU16(out, 22);
    PutU16(out, layout.bitsPerSample);
    // Only the low 32 bits of the channel mask fit the field.
    PutU32(out, static_cast<std::uint32_t>(channelMask));
    static const std::uint8_t guidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    PutU16(out, formatTag);
    out.insert(out.end(), guidTail, guidTail + 14);
  }
  PutTag(out, "data");
  PutU32(out, 0xFFFFFFFF);
  return out;
}

}  // namespace n_pov::n_proxy
