/*
 * Translates AviSynth pixel and sample type codes into the FFmpeg picture descriptions and WAV
 * layouts the rest of the proxy uses, with no state of its own. ScriptPictureFor searches a fixed
 * table in order and hands back the matching row's picture, or one with format AV_PIX_FMT_NONE.
 * ScriptPictureClass builds on it: it lets ClassifyPixelFormat fill the stream record when there
 * is a conversion, and otherwise reads colour space, subsampling and depth from the type's own
 * bits. ScriptSampleLayout is a plain switch over the sample types.
 */
#include "bundle/zizivav/script_formats.h"

#include "bundle/zizivav/avisynth_api.h"

namespace n_pov::n_proxy {

namespace {

// Short names for AviSynth's plane ids so the table rows fit. Each helper below lists them in
// FFmpeg's plane order, which for planar RGB is green, blue, red.
constexpr int kY = AVS_PLANAR_Y, kU = AVS_PLANAR_U, kV = AVS_PLANAR_V, kA = AVS_PLANAR_A;
constexpr int kG = AVS_PLANAR_G, kB = AVS_PLANAR_B, kR = AVS_PLANAR_R;

// One row of the lookup: an AviSynth pixel type code and the picture it is read as.
struct t_PixelEntry {
  int pixelType;
  t_ScriptPicture picture;
};

// Packed types have a single plane, id 0. Only the BGR rows pass bottomUp true; YUY2 is stored top
// row first.
constexpr t_ScriptPicture Packed(AVPixelFormat f, bool bottomUp) { return {f, 1, {0}, bottomUp}; }
constexpr t_ScriptPicture Yuv(AVPixelFormat f) { return {f, 3, {kY, kU, kV}, false}; }
constexpr t_ScriptPicture Yuva(AVPixelFormat f) { return {f, 4, {kY, kU, kV, kA}, false}; }
constexpr t_ScriptPicture Grey(AVPixelFormat f) { return {f, 1, {kY}, false}; }
constexpr t_ScriptPicture Gbr(AVPixelFormat f) { return {f, 3, {kG, kB, kR}, false}; }
constexpr t_ScriptPicture Gbra(AVPixelFormat f) { return {f, 4, {kG, kB, kR, kA}, false}; }

// YV12 and I420 share one picture because planes are fetched by plane id, not by position in
// memory. A type with no row here has no conversion.
const t_PixelEntry kPixelTypes[] = {
    {AVS_CS_BGR24, Packed(AV_PIX_FMT_BGR24, true)},
    {AVS_CS_BGR32, Packed(AV_PIX_FMT_BGRA, true)},
    {AVS_CS_BGR48, Packed(AV_PIX_FMT_BGR48LE, true)},
    {AVS_CS_BGR64, Packed(AV_PIX_FMT_BGRA64LE, true)},
    {AVS_CS_YUY2, Packed(AV_PIX_FMT_YUYV422, false)},
    {AVS_CS_YV12, Yuv(AV_PIX_FMT_YUV420P)},
    {AVS_CS_I420, Yuv(AV_PIX_FMT_YUV420P)},
    {AVS_CS_YV16, Yuv(AV_PIX_FMT_YUV422P)},
    {AVS_CS_YV24, Yuv(AV_PIX_FMT_YUV444P)},
    {AVS_CS_YV411, Yuv(AV_PIX_FMT_YUV411P)},
    {AVS_CS_YUV9, Yuv(AV_PIX_FMT_YUV410P)},
    {AVS_CS_YUV420P10, Yuv(AV_PIX_FMT_YUV420P10LE)},
    {AVS_CS_YUV422P10, Yuv(AV_PIX_FMT_YUV422P10LE)},
    {AVS_CS_YUV444P10, Yuv(AV_PIX_FMT_YUV444P10LE)},
    {AVS_CS_YUV420P12, Yuv(AV_PIX_FMT_YUV420P12LE)},
    {AVS_CS_YUV422P12, Yuv(AV_PIX_FMT_YUV422P12LE)},
    {AVS_CS_YUV444P12, Yuv(AV_PIX_FMT_YUV444P12LE)},
    {AVS_CS_YUV420P14, Yuv(AV_PIX_FMT_YUV420P14LE)},
    {AVS_CS_YUV422P14, Yuv(AV_PIX_FMT_YUV422P14LE)},
    {AVS_CS_YUV444P14, Yuv(AV_PIX_FMT_YUV444P14LE)},
    {AVS_CS_YUV420P16, Yuv(AV_PIX_FMT_YUV420P16LE)},
    {AVS_CS_YUV422P16, Yuv(AV_PIX_FMT_YUV422P16LE)},
    {AVS_CS_YUV444P16, Yuv(AV_PIX_FMT_YUV444P16LE)},
    {AVS_CS_YUVA420, Yuva(AV_PIX_FMT_YUVA420P)},
    {AVS_CS_YUVA422, Yuva(AV_PIX_FMT_YUVA422P)},
    {AVS_CS_YUVA444, Yuva(AV_PIX_FMT_YUVA444P)},
    {AVS_CS_YUVA420P10, Yuva(AV_PIX_FMT_YUVA420P10LE)},
    {AVS_CS_YUVA422P10, Yuva(AV_PIX_FMT_YUVA422P10LE)},
    {AVS_CS_YUVA444P10, Yuva(AV_PIX_FMT_YUVA444P10LE)},
    {AVS_CS_YUVA422P12, Yuva(AV_PIX_FMT_YUVA422P12LE)},
    {AVS_CS_YUVA444P12, Yuva(AV_PIX_FMT_YUVA444P12LE)},
    {AVS_CS_YUVA420P16, Yuva(AV_PIX_FMT_YUVA420P16LE)},
    {AVS_CS_YUVA422P16, Yuva(AV_PIX_FMT_YUVA422P16LE)},
    {AVS_CS_YUVA444P16, Yuva(AV_PIX_FMT_YUVA444P16LE)},
    {AVS_CS_Y8, Grey(AV_PIX_FMT_GRAY8)},
    {AVS_CS_Y10, Grey(AV_PIX_FMT_GRAY10LE)},
    {AVS_CS_Y12, Grey(AV_PIX_FMT_GRAY12LE)},
    {AVS_CS_Y14, Grey(AV_PIX_FMT_GRAY14LE)},
    {AVS_CS_Y16, Grey(AV_PIX_FMT_GRAY16LE)},
    {AVS_CS_RGBP, Gbr(AV_PIX_FMT_GBRP)},
    {AVS_CS_RGBP10, Gbr(AV_PIX_FMT_GBRP10LE)},
    {AVS_CS_RGBP12, Gbr(AV_PIX_FMT_GBRP12LE)},
    {AVS_CS_RGBP14, Gbr(AV_PIX_FMT_GBRP14LE)},
    {AVS_CS_RGBP16, Gbr(AV_PIX_FMT_GBRP16LE)},
    {AVS_CS_RGBAP, Gbra(AV_PIX_FMT_GBRAP)},
    {AVS_CS_RGBAP10, Gbra(AV_PIX_FMT_GBRAP10LE)},
    {AVS_CS_RGBAP12, Gbra(AV_PIX_FMT_GBRAP12LE)},
    {AVS_CS_RGBAP16, Gbra(AV_PIX_FMT_GBRAP16LE)},
};

}  // namespace

// Linear search with exact equality on the code; the first matching row wins. An unknown type
// gives format NONE and planeCount 0, which callers test before reading any frame.
t_ScriptPicture ScriptPictureFor(int pixelType) {
  for (const auto& entry : kPixelTypes) {
    if (entry.pixelType == pixelType) return entry.picture;
  }
  return {AV_PIX_FMT_NONE, 0, {0}, false};
}

// Two ways to reach the fallback below: the type has no table row, or ClassifyPixelFormat refuses
// the FFmpeg format it maps to.
t_PictureClass ScriptPictureClass(int pixelType) {
  t_PictureClass result{};
  const t_ScriptPicture picture = ScriptPictureFor(pixelType);
  if (picture.format != AV_PIX_FMT_NONE && ClassifyPixelFormat(picture.format, result)) {
    return result;
  }
  // No conversion: the type's own description, with a depth the program refuses.
  const unsigned type = static_cast<unsigned>(pixelType);
  // The BGR bit marks packed and planar RGB alike. Grey needs every bit of AVS_CS_GENERIC_Y set,
  // and RGB types are kept out of it.
  const bool rgb = (type & AVS_CS_BGR) != 0;
  const bool grey = (type & AVS_CS_GENERIC_Y) == static_cast<unsigned>(AVS_CS_GENERIC_Y) && !rgb;
  result.colorSpace = rgb ? kColourRgb : kColourYCbCr;
  result.subsampling = kSubsampling444;
  // Only planar YUV is inspected; RGB, grey and packed types stay 4:4:4. Any vertical subsampling,
  // or horizontal by 4, counts as 4:2:0, so a YUV9-like type (4 by 4) and a 4:1:1 one (4 by 1)
  // both report 4:2:0. Width 2 with height 1 gives 4:2:2.
  if (!rgb && !grey && (type & AVS_CS_PLANAR) != 0) {
    const unsigned width = type & AVS_CS_SUB_WIDTH_MASK, height = type & AVS_CS_SUB_HEIGHT_MASK;
    if (height != AVS_CS_SUB_HEIGHT_1 || width == AVS_CS_SUB_WIDTH_4) {
      result.subsampling = kSubsampling420;
    } else if (width == AVS_CS_SUB_WIDTH_2) {
      result.subsampling = kSubsampling422;
    }
  }
  // Float types report 32 and all others report 0, so a type that reaches this point always
  // carries a depth the program refuses.
  result.bitsPerSample = (type & AVS_CS_SAMPLE_BITS_MASK) == AVS_CS_SAMPLE_BITS_32 ? 32 : 0;
  return result;
}

// Maps an AviSynth sample type to its bits and kind. An unknown type gives 0 bits, which the probe
// and the transfers treat as grounds to drop or refuse the audio.
t_SampleLayout ScriptSampleLayout(int sampleType) {
  switch (sampleType) {
    case AVS_SAMPLE_INT8: return {8, t_SampleKind::kInteger};
    case AVS_SAMPLE_INT16: return {16, t_SampleKind::kInteger};
    case AVS_SAMPLE_INT24: return {24, t_SampleKind::kInteger};
    case AVS_SAMPLE_INT32: return {32, t_SampleKind::kInteger};
    case AVS_SAMPLE_FLOAT: return {32, t_SampleKind::kFloat};
    default: return {0, t_SampleKind::kNone};
  }
}

}  // namespace n_pov::n_proxy
