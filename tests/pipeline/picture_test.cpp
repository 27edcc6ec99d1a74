// Pictures come out as they are meant to be seen: pixels that are not square keep their
// shape, turned clips stand upright, interlaced ones keep their fields where they can, HDR
// stays HDR, and the preset's size limits hold the picture as shown.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

// Two presets on: "whole" keeps any size, "small" fits the picture as shown into 320x240.
constexpr char kShapeConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
    R"(<preset name="whole" suffix="_whole" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="small" suffix="_small" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="320" max_height="240" resize_method="bicubic" cmd="--preset ultrafast"/></preset>)"
    R"(</presets></kivo_encoder>)";

void Make(const std::string& arguments, const fs::path& path) {
  std::string out;
  ASSERT_EQ(Shell("ffmpeg -v error -y " + arguments + " " + Quote(path) + " 2>&1", &out), 0) << out;
}

int RunCli(const fs::path& config, const std::vector<fs::path>& sources, std::string& out,
           const std::string& options = "") {
  std::string paths = options;
  for (const fs::path& source : sources) paths += " " + Quote(source);
  return Shell("timeout -k 5 240 " + Quote(KIVO_ENCODER) + " " + Quote(config) + paths + " 2>&1",
               &out);
}

t_StreamFacts VideoFacts(const fs::path& result) {
  for (const t_StreamFacts& s : ProbeStreams(result)) {
    if (s.count("codec_type") && s.at("codec_type") == "video") return s;
  }
  ADD_FAILURE() << result << " has no video stream";
  return {};
}

// "64:45" as a number; a result without a stated ratio has square pixels.
double Ratio(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos) return 1.0;
  const double den = std::stod(text.substr(colon + 1));
  return den == 0 ? 1.0 : std::stod(text.substr(0, colon)) / den;
}

TEST(Pictures, PixelsThatAreNotSquareKeepTheirShapeWithinThePresetsLimits) {
  t_ScratchFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kShapeConfig;
  const std::string pattern = "-f lavfi -i testsrc=rate=25:duration=1:size=";
  struct t_Case {
    const char* name;
    std::string make;
    double shownAspect;  // width * sar / height of the source
    int wholeWidth, wholeHeight;
    int smallWidth, smallHeight;  // under the 320x240 limits
    const char* sar;
  };
  const t_Case cases[] = {
      {"wide.mkv",
       pattern + "320x240 -vf setsar=4/3 -c:v libx264 -preset ultrafast -pix_fmt yuv420p", 16.0 / 9,
       320, 240, 240, 180, "4:3"},
      {"narrow.mp4",
       pattern + "320x240 -vf setsar=3/4 -c:v libx264 -preset ultrafast -pix_fmt yuv420p", 1.0, 320,
       240, 320, 240, "3:4"},  // shown 240x240: inside the limits, so stored as it is
      // PAL DV at 16:9: shown 1024x576, fitted to 320x180, stored 225 -> 226 wide.
      {"dv.avi", pattern + "720x576 -c:v dvvideo -pix_fmt yuv420p -aspect 16:9", 16.0 / 9, 720, 576,
       226, 180, "64:45"},
  };
  std::vector<fs::path> sources;
  for (const t_Case& c : cases) {
    sources.push_back(folder.Path() / c.name);
    Make(c.make, sources.back());
  }
  std::string out;
  ASSERT_EQ(RunCli(config, sources, out), 0) << out;
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path stem = folder.Path() / fs::path(c.name).stem();
    const struct {
      fs::path result;
      int width, height;
    } results[] = {{stem.string() + "_whole.mp4", c.wholeWidth, c.wholeHeight},
                   {stem.string() + "_small.mp4", c.smallWidth, c.smallHeight}};
    for (const auto& r : results) {
      SCOPED_TRACE(r.result.filename().string());
      t_StreamFacts v = VideoFacts(r.result);
      EXPECT_EQ(v["width"], std::to_string(r.width));
      EXPECT_EQ(v["height"], std::to_string(r.height));
      EXPECT_EQ(v["sample_aspect_ratio"], c.sar);
      EXPECT_NEAR(std::stoi(v["width"]) * Ratio(v["sample_aspect_ratio"]) / std::stoi(v["height"]),
                  c.shownAspect, 0.01 * c.shownAspect);
      EXPECT_EQ(v["nb_read_frames"], "25");
    }
  }
}

// The first picture's brightness (or, for "yuv444p", each plane) in quadrants (top left,
// top right, bottom left, bottom right), as a player shows it: display matrices honoured.
std::string Quadrants(const fs::path& path, const std::string& format = "gray") {
  std::string out;
  EXPECT_EQ(Shell("ffmpeg -v error -i " + Quote(path) +
                      " -frames:v 1 -vf scale=2:2:flags=area,format=" + format +
                      " -f rawvideo - | od -An "
                      "-tu1 | tr -s ' '",
                  &out),
            0);
  return out;
}

// A phone's portrait clip says in its container that it is turned: the result stands upright
// without that note, with its sides swapped for a quarter turn, and the limits hold it upright.
TEST(Pictures, TurnedClipsComeOutUpright) {
  t_ScratchFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kShapeConfig;
  const fs::path plain = folder.Path() / "plain.mp4";
  // A white block in the top left corner of a black 320x240 picture.
  Make(
      "-f lavfi -i color=black:size=320x240:rate=25:duration=1 -vf "
      "drawbox=x=0:y=0:w=80:h=60:color=white:t=fill -c:v libx264 -preset ultrafast -pix_fmt "
      "yuv420p",
      plain);
  const int turns[] = {90, 180, 270};
  std::vector<fs::path> sources;
  for (int turn : turns) {
    sources.push_back(folder.Path() / ("turned" + std::to_string(turn) + ".mp4"));
    Make("-i " + Quote(plain) + " -c copy -metadata:s:v rotate=" + std::to_string(turn),
         sources.back());
  }
  std::string out;
  ASSERT_EQ(RunCli(config, sources, out), 0) << out;
  const std::string stored = Quadrants(plain);
  for (std::size_t i = 0; i < sources.size(); ++i) {
    SCOPED_TRACE(sources[i].filename().string());
    const std::string upright = Quadrants(sources[i]);
    ASSERT_NE(upright, stored);  // the source really is turned for a player
    const bool quarter = turns[i] != 180;
    const fs::path stem = folder.Path() / sources[i].stem();
    const struct {
      fs::path result;
      int width, height;
    } results[] = {{stem.string() + "_whole.mp4", quarter ? 240 : 320, quarter ? 320 : 240},
                   {stem.string() + "_small.mp4", quarter ? 180 : 320, 240}};
    for (const auto& r : results) {
      SCOPED_TRACE(r.result.filename().string());
      t_StreamFacts v = VideoFacts(r.result);
      EXPECT_EQ(v["width"], std::to_string(r.width));
      EXPECT_EQ(v["height"], std::to_string(r.height));
      EXPECT_EQ(Quadrants(r.result), upright);
      EXPECT_EQ(v["nb_read_frames"], "25");
    }
  }
}

// Interlaced sources are named in the log; x264 keeps their fields when the picture reaches
// it at its own height, and is given plain frames when the proxy has resized them together.
TEST(Pictures, InterlacedSourcesAreNamedAndKeepTheirFieldsWhenNotResized) {
  t_ScratchFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kShapeConfig;
  const std::string pattern = "-f lavfi -i testsrc=rate=25:duration=1:size=";
  struct t_Case {
    const char* name;
    std::string make;
    const char* wholeFields;
    const char* smallFields;
    const char* wholeNote;
    const char* smallNote;
  };
  const t_Case cases[] = {
      {"tff.mkv",
       pattern + "320x240 -vf setfield=tff -c:v libx264 -preset ultrafast -pix_fmt yuv420p "
                 "-flags +ildct+ilme -x264opts tff=1",
       "tt", "tt", "video stream #0 is interlaced, top field first: fields kept\r\n",
       "video stream #0 is interlaced, top field first: fields kept\r\n"},
      {"dv.avi", pattern + "720x576 -c:v dvvideo -pix_fmt yuv420p", "bb", "progressive",
       "video stream #0 is interlaced, bottom field first: fields kept\r\n",
       "video stream #0 is interlaced, bottom field first: encoded as whole frames (the picture "
       "is resized or turned)\r\n"},
      {"progressive.mp4", pattern + "320x240 -c:v libx264 -preset ultrafast -pix_fmt yuv420p",
       "progressive", "progressive", nullptr, nullptr},
  };
  std::vector<fs::path> sources;
  for (const t_Case& c : cases) {
    sources.push_back(folder.Path() / c.name);
    Make(c.make, sources.back());
  }
  std::string out;
  ASSERT_EQ(RunCli(config, sources, out, " --log"), 0) << out;
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string stem = (folder.Path() / fs::path(c.name).stem()).string();
    const struct {
      const char* suffix;
      const char* fields;
      const char* note;
    } results[] = {{"_whole", c.wholeFields, c.wholeNote}, {"_small", c.smallFields, c.smallNote}};
    for (const auto& r : results) {
      SCOPED_TRACE(r.suffix);
      EXPECT_EQ(VideoFacts(stem + r.suffix + ".mp4")["field_order"], r.fields);
      const std::string log = Narrow(ReadUtf16Log(stem + r.suffix + ".log.txt"));
      if (r.note != nullptr) {
        EXPECT_NE(log.find(r.note), std::string::npos) << log;
      } else {
        EXPECT_EQ(log.find("interlaced"), std::string::npos) << log;
      }
    }
  }
}

// An HDR10 clip stays HDR10 through a 10-bit x265 preset: colour description, mastering
// display and light levels, read back from the result's first picture. An 8-bit preset keeps
// the description too, and the log says the result is HDR.
TEST(Pictures, AnHdr10ClipKeepsItsColourDescription) {
  t_ScratchFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config)
      << R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
         R"(<preset name="ten" suffix="_ten" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
         R"(<video tool="x265" bit_depth="10" pass_count="1" base_bitrate="0" max_bitrate="0")"
         R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
         R"(<preset name="eight" suffix="_eight" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
         R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
         R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
         R"(</presets></kivo_encoder>)";
  const fs::path source = folder.Path() / "hdr.mkv";
  Make(
      "-f lavfi -i testsrc=size=320x240:rate=25:duration=1 -c:v libx265 -pix_fmt yuv420p10le "
      "-color_primaries bt2020 -color_trc smpte2084 -colorspace bt2020nc -x265-params "
      "'log-level=error:hdr10=1:master-display=G(13250,34500)B(7500,3000)R(34000,16000)WP(15635,"
      "16450)L(10000000,50):max-cll=1000,400'",
      source);
  std::string out;
  ASSERT_EQ(RunCli(config, {source}, out, " --log"), 0) << out;
  for (const char* suffix : {"_ten", "_eight"}) {
    SCOPED_TRACE(suffix);
    const fs::path result = folder.Path() / (std::string("hdr") + suffix + ".mp4");
    t_StreamFacts v = VideoFacts(result);
    EXPECT_EQ(v["color_primaries"], "bt2020");
    EXPECT_EQ(v["color_transfer"], "smpte2084");
    EXPECT_EQ(v["color_space"], "bt2020nc");
    EXPECT_EQ(v["nb_read_frames"], "25");
    const std::string log =
        Narrow(ReadUtf16Log(folder.Path() / (std::string("hdr") + suffix + ".log.txt")));
    EXPECT_NE(log.find("using bt2020 standard"), std::string::npos) << log;
    EXPECT_NE(log.find("video stream #0 is HDR (PQ): the result is HDR too"), std::string::npos)
        << log;
  }
  std::string light;
  ASSERT_EQ(Shell("ffprobe -v error -show_frames -read_intervals %+#1 " +
                      Quote(folder.Path() / "hdr_ten.mp4") + " 2>&1",
                  &light),
            0);
  for (const char* fact : {"red_x=34000/50000", "green_y=34500/50000", "white_point_x=15635/50000",
                           "max_luminance=10000000/10000", "min_luminance=50/10000",
                           "max_content=1000", "max_average=400"}) {
    EXPECT_NE(light.find(fact), std::string::npos) << fact << "\n" << light;
  }
}

// 4:2:2 chroma would stand on its side after a quarter turn: it is turned at full width and
// halved across, so a red block keeps its colour where an upright view shows it.
TEST(Pictures, ATurned422ClipKeepsItsColours) {
  t_ScratchFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config)
      << R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
         R"(<preset name="f422" suffix="_f422" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
         R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
         R"( max_width="0" max_height="0" cmd="--preset ultrafast --output-csp i422"/></preset>)"
         R"(</presets></kivo_encoder>)";
  const fs::path plain = folder.Path() / "plain.mp4";
  Make(
      "-f lavfi -i color=black:size=320x240:rate=25:duration=1 -vf "
      "drawbox=x=0:y=0:w=80:h=60:color=red:t=fill -c:v libx264 -preset ultrafast -pix_fmt "
      "yuv422p",
      plain);
  const fs::path source = folder.Path() / "turned.mp4";
  Make("-i " + Quote(plain) + " -c copy -metadata:s:v rotate=90", source);
  std::string out;
  ASSERT_EQ(RunCli(config, {source}, out), 0) << out;
  const fs::path result = folder.Path() / "turned_f422.mp4";
  t_StreamFacts v = VideoFacts(result);
  EXPECT_EQ(v["width"] + "x" + v["height"] + " " + v["pix_fmt"], "240x320 yuv422p");
  std::istringstream got(Quadrants(result, "yuv444p")), want(Quadrants(source, "yuv444p"));
  int g = 0, w = 0, samples = 0;
  while (want >> w) {
    ASSERT_TRUE(got >> g);
    EXPECT_NEAR(g, w, 3) << "sample " << samples;  // quadrant means of Y, Cb, Cr
    ++samples;
  }
  EXPECT_EQ(samples, 12);
  EXPECT_NE(Quadrants(source, "yuv444p"), Quadrants(plain, "yuv444p"));
}

}  // namespace
}  // namespace n_pov::n_test
