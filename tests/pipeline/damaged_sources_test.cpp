// Damaged, cut-off and half-downloaded media files: each task either fails with a clear line in
// its log or encodes what can be read and says in the log what it left out. Never a hang (every
// run has a deadline), never a temporary folder or a half-written result left behind.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <random>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 100;  // 4 s at 25 frames per second

// H.264 and AAC in the container the name asks for; `extra` goes before the file name.
void MakeSource(const fs::path& path, const std::string& extra = "") {
  std::string out;
  const int status = Shell(
      "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=4 -f lavfi -i "
      "sine=frequency=440:sample_rate=48000:duration=4 -c:v libx264 -preset ultrafast "
      "-pix_fmt yuv420p -c:a aac -b:a 64k " +
          extra + " " + Quote(path) + " 2>&1",
      &out);
  ASSERT_EQ(status, 0) << out;
}

// The file's first `fraction` of its bytes, as a download that stopped there leaves it.
void CutOff(const fs::path& path, double fraction) {
  const std::string bytes = FileBytes(path);
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      << bytes.substr(0, static_cast<std::size_t>(static_cast<double>(bytes.size()) * fraction));
}

// 4 KiB of noise written over the middle of the file.
void Garble(const fs::path& path) {
  std::string bytes = FileBytes(path);
  std::mt19937 noise(7);
  const std::size_t middle = bytes.size() / 2;
  for (std::size_t i = middle; i < middle + 4096 && i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(noise() & 0xFF);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Names in `folder` that the task uses for a moment and must never leave behind.
std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".kivo-", 0) == 0) names.push_back(name);
  }
  return names;
}

// The time stamps of one picture in the middle of an MPEG-TS file moved an hour ahead, as a
// damaged PES header may have them.
void JumpOneStamp(const fs::path& path) {
  std::string bytes = FileBytes(path);
  std::vector<std::size_t> headers;  // video PES headers: 00 00 01 E0
  for (std::size_t at = bytes.find(std::string("\0\0\1\xE0", 4)); at != std::string::npos;
       at = bytes.find(std::string("\0\0\1\xE0", 4), at + 4)) {
    headers.push_back(at);
  }
  ASSERT_GT(headers.size(), 10u);
  const std::size_t header = headers[headers.size() / 2];
  const auto byte = [&bytes](std::size_t at) { return static_cast<std::uint8_t>(bytes[at]); };
  const int stamps = (byte(header + 7) & 0x40) ? 2 : 1;  // PTS, and DTS when there is one
  for (int k = 0; k < stamps; ++k) {
    const std::size_t at = header + 9 + 5 * static_cast<std::size_t>(k);
    std::uint64_t stamp = (std::uint64_t{byte(at)} >> 1 & 7) << 30 |
                          std::uint64_t{byte(at + 1)} << 22 |
                          (std::uint64_t{byte(at + 2)} >> 1) << 15 |
                          std::uint64_t{byte(at + 3)} << 7 | std::uint64_t{byte(at + 4)} >> 1;
    stamp += 90000ull * 3600;
    bytes[at] = static_cast<char>((byte(at) & 0xF0) | ((stamp >> 30 & 7) << 1) | 1);
    bytes[at + 1] = static_cast<char>(stamp >> 22 & 0xFF);
    bytes[at + 2] = static_cast<char>((stamp >> 15 & 0x7F) << 1 | 1);
    bytes[at + 3] = static_cast<char>(stamp >> 7 & 0xFF);
    bytes[at + 4] = static_cast<char>((stamp & 0x7F) << 1 | 1);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct t_DamageCase {
  const char* what;
  const char* name;         // the source's file name
  const char* makeOptions;  // for ffmpeg, before the file name
  void (*damage)(const fs::path&);
  bool encodes;              // false: the task fails
  const char* logSays;       // a line of the task log, or the part of it that matters
  int minFrames, maxFrames;  // of the result, when there is one
};

void CutInHalf(const fs::path& path) { CutOff(path, 0.5); }

const t_DamageCase kCases[] = {
    {"an MP4 whose index comes last, cut in half (no moov box)", "clip.mp4", "", CutInHalf, false,
     "(the file is damaged or incomplete, such as a download or recording that did not finish, "
     "or is not what its name says)",
     0, 0},
    {"an MP4 whose index comes first, cut in half", "clip.mp4", "-movflags +faststart", CutInHalf,
     true, "the source says it lasts 4.00 s, but only ", 30, 70},
    {"a Matroska file cut off inside a cluster", "clip.mkv", "", CutInHalf, true,
     "the source says it lasts 4.02 s, but only ", 30, 70},
    {"a Matroska file with noise over its middle", "clip.mkv", "", Garble, true,
     "it seems cut short or damaged, and the result ends there", 30, kFrames},
    {"an MPEG-TS file with noise over its middle", "clip.ts", "", Garble, true,
     " decoded from damaged data and may show errors", kFrames - 2, kFrames + 2},
    // Not an hour of one repeated picture and silence.
    {"an MPEG-TS file with one picture stamped an hour late", "clip.ts", "", JumpOneStamp, true,
     "stream #0: 1 frame had time stamps that jump by more than 10 s", kFrames - 2, kFrames + 2},
};

TEST(DamagedSources, FailClearlyOrEncodeWhatCanBeReadAndSaySo) {
  for (const t_DamageCase& c : kCases) {
    SCOPED_TRACE(c.what);
    t_MountedFolder folder;
    const fs::path config = folder.Path() / "test.config.xml";
    std::ofstream(config) << kFastConsoleConfig;
    const fs::path in = folder.Path() / "in";
    fs::create_directories(in);
    const fs::path source = in / c.name;
    MakeSource(source, c.makeOptions);
    c.damage(source);
    const std::string damaged = FileBytes(source);

    std::string out;
    const int status = Shell("timeout -k 5 120 " + Quote(KIVO_ENCODER) + " " + Quote(config) +
                                 " --log " + Quote(source) + " 2>&1",
                             &out);
    ASSERT_NE(status, 124) << "no end within the deadline\n" << out;
    const fs::path result = in / (source.stem().string() + "_fast.mp4");
    const std::string log = Narrow(ReadUtf16Log(in / (source.stem().string() + "_fast.log.txt")));
    EXPECT_NE(log.find(c.logSays), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(TempFolderOf(source)));
    EXPECT_EQ(Leftovers(in), std::vector<std::string>());
    EXPECT_TRUE(FileBytes(source) == damaged) << "the source was changed";
    if (!c.encodes) {
      EXPECT_NE(status, 0) << out;
      EXPECT_NE(out.find("0 done, 1 failed"), std::string::npos) << out;
      EXPECT_FALSE(fs::exists(result));
      continue;
    }
    ASSERT_EQ(status, 0) << out;
    const int frames = VideoFrames(result);
    EXPECT_GE(frames, c.minFrames);
    EXPECT_LE(frames, c.maxFrames);
    // The audio is as long as the pictures, give or take a frame and the codec's padding.
    EXPECT_NEAR(DecodedAudioSeconds(result), frames / 25.0, 0.1);
  }
}

}  // namespace
}  // namespace n_pov::n_test
