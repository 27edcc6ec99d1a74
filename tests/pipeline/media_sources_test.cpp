// Media files (MP4, Matroska...) made with ffmpeg go through the whole pipeline as AVI files do:
// encoded end to end, read through a link that keeps their extension, and a folder's earlier
// results left out of a walk. Audio tracks keep their language and default flag.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 50;  // 2 s at 25 frames per second
constexpr double kSeconds = 2.0;

// H.264 and AAC in the container the name asks for.
void MakeMediaFile(const fs::path& path) {
  std::string out;
  const int status = Shell(
      "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -f lavfi -i "
      "sine=frequency=440:sample_rate=48000:duration=2 -c:v libx264 -preset ultrafast "
      "-pix_fmt yuv420p -c:a aac -b:a 64k " +
          Quote(path) + " 2>&1",
      &out);
  ASSERT_EQ(status, 0) << out;
}

struct t_CliRun {
  int status;
  std::string out;
};

t_CliRun RunCli(const fs::path& config, const std::string& arguments) {
  t_CliRun run;
  run.status = Shell(
      "timeout -k 5 120 " + Quote(KIVO_ENCODER) + " " + Quote(config) + " " + arguments + " 2>&1",
      &run.out);
  return run;
}

TEST(MediaSources, AnMp4FolderIsEncodedAndItsEarlierResultsAreLeftOut) {
  t_MountedFolder folder;
  const fs::path in = folder.Path() / "in";
  fs::create_directories(in);
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kFastConsoleConfig;
  MakeMediaFile(in / "clip.mp4");
  fs::copy_file(in / "clip.mp4", in / "old_fast.mp4");  // what "fast" made of "old" before
  fs::create_directories(in / "sub");
  fs::copy_file(in / "clip.mp4", in / "sub" / "older_fast.mp4");

  const t_CliRun run = RunCli(config, Quote(in));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("left out " + (in / "old_fast.mp4").string() +
                         " and 1 more: named like a preset's result (name one to encode it)\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 done, 0 failed"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(in / "old_fast_fast.mp4"));
  EXPECT_FALSE(fs::exists(in / "sub" / "older_fast_fast.mp4"));
  const fs::path result = in / "clip_fast.mp4";
  EXPECT_EQ(VideoFrames(result), kFrames);
  EXPECT_NEAR(DecodedAudioSeconds(result), kSeconds, 0.06);
  EXPECT_EQ(CountType(ProbeStreams(result), "audio"), 1);

  // Named directly, an earlier result is a source like any other.
  const t_CliRun named = RunCli(config, Quote(in / "old_fast.mp4"));
  ASSERT_EQ(named.status, 0) << named.out;
  EXPECT_EQ(VideoFrames(in / "old_fast_fast.mp4"), kFrames);
}

// Each audio stream of the result: "language|default" as ffprobe reads them, in order.
std::vector<std::string> AudioTrackFacts(const fs::path& path) {
  std::string out;
  const int status = Shell(
      "ffprobe -v error -select_streams a -show_entries "
      "stream_tags=language:stream_disposition=default -of csv=p=0 " +
          Quote(path),
      &out);
  EXPECT_EQ(status, 0) << out;
  std::vector<std::string> tracks;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) tracks.push_back(line);
  }
  return tracks;
}

TEST(MediaSources, AudioTracksKeepTheirLanguagesAndDefaultAndStreamsLeftOutAreNamed) {
  t_MountedFolder folder;
  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kFastConsoleConfig;
  std::ofstream(folder.Path() / "words.srt") << "1\n00:00:00,500 --> 00:00:01,500\nHello\n";
  const fs::path source = folder.Path() / "tracks.mkv";
  std::string out;
  // The second track is the default one: the result must not fall back to the first.
  ASSERT_EQ(Shell("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 "
                  "-f lavfi -i sine=frequency=440:sample_rate=48000:duration=2 "
                  "-f lavfi -i sine=frequency=880:sample_rate=44100:duration=2 -i " +
                      Quote(folder.Path() / "words.srt") +
                      " -map 0 -map 1 -map 2 -map 3 -c:v libx264 -preset ultrafast "
                      "-pix_fmt yuv420p -c:a aac -b:a 64k -c:s srt "
                      "-metadata:s:a:0 language=eng -metadata:s:a:1 language=deu "
                      "-disposition:a:0 0 -disposition:a:1 default -attach " +
                      Quote(folder.Path() / "words.srt") + " -metadata:s:t mimetype=text/plain " +
                      Quote(source) + " 2>&1",
                  &out),
            0)
      << out;

  const t_CliRun run = RunCli(config, "--log " + Quote(source));
  ASSERT_EQ(run.status, 0) << run.out;
  const fs::path result = folder.Path() / "tracks_fast.mp4";
  EXPECT_EQ(AudioTrackFacts(result), (std::vector<std::string>{"0,eng", "1,deu"}));
  // Both tracks decode, each as long as the pictures (give or take the codec's padding).
  const int frames = VideoFrames(result);
  EXPECT_GE(frames, kFrames);
  for (const char* track : {"0:a:0", "0:a:1"}) {
    ASSERT_EQ(Shell("ffmpeg -v error -i " + Quote(result) + " -map " + track +
                        " -ac 1 -ar 48000 -f s16le - | wc -c",
                    &out),
              0);
    EXPECT_NEAR(std::stod(out) / 2 / 48000, frames / 25.0, 0.1) << track;
  }
  const std::string log = Narrow(ReadUtf16Log(folder.Path() / "tracks_fast.log.txt"));
  EXPECT_NE(log.find("stream #3 is left out: subtitle (subrip)"), std::string::npos) << log;
  EXPECT_NE(log.find("stream #4 is left out: attachment (words.srt)"), std::string::npos) << log;
}

// The proxy reads a Matroska source through "src.mkv", never a link that calls it an AVI.
TEST(MediaSources, TheSourceLinkKeepsTheSourcesExtension) {
  t_MountedFolder folder;
  if (!folder.Mounted()) {
    GTEST_SKIP() << "needs a file system of its own for its temporary folder";
  }
  const fs::path source = folder.Path() / "Phone.MKV";
  MakeMediaFile(folder.Path() / "made.mkv");
  fs::rename(folder.Path() / "made.mkv", source);
  const fs::path temp = TempFolderOf(source);
  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  ASSERT_EQ(queue.TaskAt(0).sourceKind, kSourceMedia);
  bool sawMkv = false, sawAvi = false;
  RunQueue(queue, 120, [&](const TaskQueue&) {
    sawMkv = sawMkv || fs::exists(temp / "src.mkv");
    sawAvi = sawAvi || fs::exists(temp / "src.avi");
    return false;
  });
  ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_TRUE(sawMkv);
  EXPECT_FALSE(sawAvi);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_TRUE(fs::exists(source));
  const fs::path result = folder.Path() / "Phone_p.mp4";
  EXPECT_EQ(VideoFrames(result), kFrames);
}

}  // namespace
}  // namespace n_pov::n_test
