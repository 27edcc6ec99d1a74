// How the proxy describes an AviSynth clip: every pixel type AviSynth+ has, mapped onto the
// stream record's colour fields and onto the format swscale reads, and the sample types onto
// the WAV layout. A type without a conversion must still carry a record the program drops.
#include <gtest/gtest.h>

#include "bundle/zizivav/avisynth_api.h"
#include "bundle/zizivav/script_formats.h"

using namespace n_pov::n_proxy;
using n_pov::t_SampleKind;

namespace {

// Expected colour-space and subsampling codes in t_PictureClass: 0 for RGB and 1 for YUV, and 0, 1
// and 2 for 4:4:4, 4:2:2 and 4:2:0.
constexpr std::uint8_t kRgb = 0, kYuv = 1, k444 = 0, k422 = 1, k420 = 2;

// Each row describes one AviSynth pixel type: the format, plane count and row order that
// ScriptPictureFor must give, and the depth, colour space and subsampling that ScriptPictureClass
// must give.
struct t_PixelCase {
  const char* name;
  int pixelType;
  AVPixelFormat format;
  int planes;
  bool bottomUp;
  // 8-bit types expect 8, and all 10, 12, 14 and 16-bit rows expect 16. Float rows expect 32, and
  // the last three rows expect 0.
  std::uint8_t bits, colorSpace, subsampling;
};

// Only the four packed BGR rows expect bottomUp. Planar RGB expects the GBR formats. YV411 and
// YUV9 expect the 4:2:0 class. Every row without a conversion expects AV_PIX_FMT_NONE and 0
// planes, but still has its colour fields filled in.
const t_PixelCase kPixelCases[] = {
    {"YV12", AVS_CS_YV12, AV_PIX_FMT_YUV420P, 3, false, 8, kYuv, k420},
    {"I420", AVS_CS_I420, AV_PIX_FMT_YUV420P, 3, false, 8, kYuv, k420},
    {"YV16", AVS_CS_YV16, AV_PIX_FMT_YUV422P, 3, false, 8, kYuv, k422},
    {"YV24", AVS_CS_YV24, AV_PIX_FMT_YUV444P, 3, false, 8, kYuv, k444},
    {"YV411", AVS_CS_YV411, AV_PIX_FMT_YUV411P, 3, false, 8, kYuv, k420},
    {"YUV9", AVS_CS_YUV9, AV_PIX_FMT_YUV410P, 3, false, 8, kYuv, k420},
    {"YUY2", AVS_CS_YUY2, AV_PIX_FMT_YUYV422, 1, false, 8, kYuv, k422},
    {"YUV420P10", AVS_CS_YUV420P10, AV_PIX_FMT_YUV420P10LE, 3, false, 16, kYuv, k420},
    {"YUV422P12", AVS_CS_YUV422P12, AV_PIX_FMT_YUV422P12LE, 3, false, 16, kYuv, k422},
    {"YUV444P14", AVS_CS_YUV444P14, AV_PIX_FMT_YUV444P14LE, 3, false, 16, kYuv, k444},
    {"YUV420P16", AVS_CS_YUV420P16, AV_PIX_FMT_YUV420P16LE, 3, false, 16, kYuv, k420},
    {"YUVA422", AVS_CS_YUVA422, AV_PIX_FMT_YUVA422P, 4, false, 8, kYuv, k422},
    {"YUVA444P16", AVS_CS_YUVA444P16, AV_PIX_FMT_YUVA444P16LE, 4, false, 16, kYuv, k444},
    {"Y8", AVS_CS_Y8, AV_PIX_FMT_GRAY8, 1, false, 8, kYuv, k444},
    {"Y10", AVS_CS_Y10, AV_PIX_FMT_GRAY10LE, 1, false, 16, kYuv, k444},
    {"Y16", AVS_CS_Y16, AV_PIX_FMT_GRAY16LE, 1, false, 16, kYuv, k444},
    {"RGB24", AVS_CS_BGR24, AV_PIX_FMT_BGR24, 1, true, 8, kRgb, k444},
    {"RGB32", AVS_CS_BGR32, AV_PIX_FMT_BGRA, 1, true, 8, kRgb, k444},
    {"RGB48", AVS_CS_BGR48, AV_PIX_FMT_BGR48LE, 1, true, 16, kRgb, k444},
    {"RGB64", AVS_CS_BGR64, AV_PIX_FMT_BGRA64LE, 1, true, 16, kRgb, k444},
    {"RGBP", AVS_CS_RGBP, AV_PIX_FMT_GBRP, 3, false, 8, kRgb, k444},
    {"RGBP10", AVS_CS_RGBP10, AV_PIX_FMT_GBRP10LE, 3, false, 16, kRgb, k444},
    {"RGBAP16", AVS_CS_RGBAP16, AV_PIX_FMT_GBRAP16LE, 4, false, 16, kRgb, k444},
    // No conversion here: the true colour fields with a depth the program refuses.
    {"YUV420PS", AVS_CS_YUV420PS, AV_PIX_FMT_NONE, 0, false, 32, kYuv, k420},
    {"YUV422PS", AVS_CS_YUV422PS, AV_PIX_FMT_NONE, 0, false, 32, kYuv, k422},
    {"Y32", AVS_CS_Y32, AV_PIX_FMT_NONE, 0, false, 32, kYuv, k444},
    {"RGBPS", AVS_CS_RGBPS, AV_PIX_FMT_NONE, 0, false, 32, kRgb, k444},
    {"YUVA420P12", AVS_CS_YUVA420P12, AV_PIX_FMT_NONE, 0, false, 0, kYuv, k420},
    {"RGBAP14", AVS_CS_RGBAP14, AV_PIX_FMT_NONE, 0, false, 0, kRgb, k444},
    {"unknown", AVS_CS_UNKNOWN, AV_PIX_FMT_NONE, 0, false, 0, kYuv, k444},
};

// Both functions are checked for every row. SCOPED_TRACE attaches the row's name to any failure
// inside the loop, so a failure names its pixel type.
TEST(ScriptFormats, EveryPixelType) {
  for (const t_PixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.name);
    // ScriptPictureFor describes how the frame is read. ScriptPictureClass, a few lines below,
    // describes what the stream record states.
    const t_ScriptPicture picture = ScriptPictureFor(c.pixelType);
    EXPECT_EQ(picture.format, c.format);
    EXPECT_EQ(picture.planeCount, c.planes);
    EXPECT_EQ(picture.bottomUp, c.bottomUp);
    const t_PictureClass cls = ScriptPictureClass(c.pixelType);
    EXPECT_EQ(cls.bitsPerSample, c.bits);
    EXPECT_EQ(cls.colorSpace, c.colorSpace);
    EXPECT_EQ(cls.subsampling, c.subsampling);
  }
}

// planes[p] must name the AviSynth plane that goes to index p of the FFmpeg frame. For YUV that is
// Y, U, V, then A. For planar RGB it is G, B, R, then A, because the GBR formats put green first.
TEST(ScriptFormats, PlanesInFfmpegOrder) {
  const struct {
    int pixelType;
    int planes[4];
  } cases[] = {
      {AVS_CS_YV12, {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V}},
      {AVS_CS_I420, {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V}},
      {AVS_CS_YUVA420, {AVS_PLANAR_Y, AVS_PLANAR_U, AVS_PLANAR_V, AVS_PLANAR_A}},
      {AVS_CS_RGBP12, {AVS_PLANAR_G, AVS_PLANAR_B, AVS_PLANAR_R}},
      {AVS_CS_RGBAP, {AVS_PLANAR_G, AVS_PLANAR_B, AVS_PLANAR_R, AVS_PLANAR_A}},
      {AVS_CS_Y12, {AVS_PLANAR_Y}},
      {AVS_CS_BGR24, {0}},
  };
  for (const auto& c : cases) {
    const t_ScriptPicture picture = ScriptPictureFor(c.pixelType);
    // Only the first planeCount entries are compared. Packed BGR24 therefore checks a single entry
    // of 0, and the zero-filled tail of each array is never read.
    for (int p = 0; p < picture.planeCount; ++p) {
      EXPECT_EQ(picture.planes[p], c.planes[p]) << c.pixelType << " " << p;
    }
  }
}

// Each single sample flag maps to its bit width and kind. Both 0 and the combination of two flags
// must give 0 bits and kNone, so a missing or ambiguous sample type is refused.
TEST(ScriptFormats, SampleTypes) {
  const struct {
    int sampleType;
    std::uint8_t bits;
    t_SampleKind kind;
  } cases[] = {{AVS_SAMPLE_INT8, 8, t_SampleKind::kInteger},
               {AVS_SAMPLE_INT16, 16, t_SampleKind::kInteger},
               {AVS_SAMPLE_INT24, 24, t_SampleKind::kInteger},
               {AVS_SAMPLE_INT32, 32, t_SampleKind::kInteger},
               {AVS_SAMPLE_FLOAT, 32, t_SampleKind::kFloat},
               {0, 0, t_SampleKind::kNone},
               {AVS_SAMPLE_INT16 | AVS_SAMPLE_FLOAT, 0, t_SampleKind::kNone}};
  for (const auto& c : cases) {
    const t_SampleLayout layout = ScriptSampleLayout(c.sampleType);
    EXPECT_EQ(layout.bitsPerSample, c.bits) << c.sampleType;
    EXPECT_EQ(layout.sampleKind, c.kind) << c.sampleType;
  }
}

}  // namespace
