// Several kivo-encoder processes on one file system at once (by hand, and under GNU parallel
// as the README shows), a probe interrupted half-way, and what the front end's folder walk
// and preset report say about the program's own folders and unsafe suffixes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <thread>

#include "engine/temp_folder.h"
#include "pipeline_support.h"

extern char** environ;

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;
using t_Clock = std::chrono::steady_clock;

const char kConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="1"><presets>)"
    R"(<preset name="fast" suffix="_fast" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="climbs" suffix="/../../up" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="slow" suffix="_slow" on="0"><hint quality="1" compression="1" speed="1" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset slower"/></preset>)"
    R"(</presets></kivo_encoder>)";

// The program's temporary folders left in `folder`.
std::vector<fs::path> TempFoldersIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsTempFolderName(Wide(entry.path().filename()), false)) found.push_back(entry.path());
  }
  return found;
}

class ManyProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = folder_.Path() / "test.config.xml";
    std::ofstream(config_) << kConfig;
  }
  std::vector<std::string> Encoder(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {KIVO_ENCODER, config_.string()});
    return arguments;
  }

  t_MountedFolder folder_;
  fs::path config_;
};

// One batch holds the drive's temporary folder; the others, started while it runs and at
// different moments, use folders of their own, and a dry run and a probe in between touch
// nobody's work.
TEST_F(ManyProcesses, BatchesOnOneFileSystemAllFinish) {
  const fs::path in = folder_.Path() / "in";
  fs::create_directories(in);
  MakeAvi(in / "long.avi", t_SourceSpec{320, 240, 8});
  for (const char* name : {"b", "c", "d"}) {
    MakeAvi(in / (std::string(name) + ".avi"), t_SourceSpec{160, 120, 2});
  }
  const fs::path base = TempFolderOf(in / "long.avi");  // ends in a separator

  t_Background first(Encoder({"--preset", "slow", "--log", (in / "long.avi").string()}),
                     folder_.Path() / "first.txt");
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(WaitFor([&] { return fs::exists(base / "src.avi"); }, 60))
      << FileBytes(folder_.Path() / "first.txt");

  t_Background second(Encoder({"--preset", "fast", "--log", (in / "b.avi").string()}),
                      folder_.Path() / "second.txt");
  // Each later one starts once the one before it has begun its task (its log exists).
  ASSERT_TRUE(WaitFor([&] { return fs::exists(in / "b_fast.log.txt"); }, 60))
      << FileBytes(folder_.Path() / "second.txt");
  t_Background third(Encoder({"--preset", "fast", "--log", (in / "c.avi").string()}),
                     folder_.Path() / "third.txt");
  ASSERT_TRUE(WaitFor([&] { return fs::exists(in / "c_fast.log.txt"); }, 60))
      << FileBytes(folder_.Path() / "third.txt");
  t_Background dryRun(Encoder({"--preset", "fast", "--dry-run", (in / "d.avi").string()}),
                      folder_.Path() / "dry.txt");
  t_Background probe({KIVO_ENCODER, "probe", (in / "long.avi").string()},
                     folder_.Path() / "probe.txt");

  EXPECT_EQ(probe.Wait(), 0) << FileBytes(folder_.Path() / "probe.txt");
  EXPECT_EQ(dryRun.Wait(), 0) << FileBytes(folder_.Path() / "dry.txt");
  EXPECT_EQ(second.Wait(), 0) << FileBytes(folder_.Path() / "second.txt");
  EXPECT_EQ(third.Wait(), 0) << FileBytes(folder_.Path() / "third.txt");
  EXPECT_EQ(first.Wait(), 0) << FileBytes(folder_.Path() / "first.txt");

  EXPECT_EQ(VideoFrames(in / "long_slow.mp4"), 200);
  EXPECT_EQ(VideoFrames(in / "b_fast.mp4"), 50);
  EXPECT_EQ(VideoFrames(in / "c_fast.mp4"), 50);
  // The second batch started while the first held the folder: it says which sibling it used.
  const std::wstring log = ReadUtf16Log(in / "b_fast.log.txt");
  EXPECT_TRUE(std::regex_search(
      Narrow(log), std::regex("using \".*/TEMP Kivo Encoder [0-9]+/\" as temp folder")))
      << Narrow(log);
  EXPECT_NE(Narrow(ReadUtf16Log(in / "long_slow.log.txt"))
                .find("using \"" + base.string() + "\" as temp folder"),
            std::string::npos);
  EXPECT_TRUE(TempFoldersIn(base.parent_path().parent_path()).empty());
}

// The README's recipe: one job per source under GNU parallel, its job log checked.
TEST_F(ManyProcesses, GnuParallelRunsOneJobPerSource) {
  if (Shell("command -v parallel >/dev/null") != 0) {
    GTEST_SKIP() << "GNU parallel is not installed (scripts/setup installs it)";
  }
  const fs::path in = folder_.Path() / "in";
  fs::create_directories(in);
  const std::vector<std::string> names = {"a", "b", "c", "d", "e"};
  for (const std::string& name : names) MakeAvi(in / (name + ".avi"), t_SourceSpec{160, 120, 1.2});

  const fs::path jobLog = folder_.Path() / "jobs.tsv";
  std::string out;
  const int status = Shell("cd " + Quote(in) + " && parallel --will-cite -j 3 --joblog " +
                               Quote(jobLog) + " " + Quote(KIVO_ENCODER) + " " + Quote(config_) +
                               " --preset fast --no-log {} ::: *.avi 2>&1",
                           &out);
  EXPECT_EQ(status, 0) << out;

  std::istringstream rows(FileBytes(jobLog));
  std::string row;
  std::getline(rows, row);  // Seq Host Starttime JobRuntime Send Receive Exitval Signal Command
  int jobs = 0;
  while (std::getline(rows, row)) {
    std::vector<std::string> columns;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) columns.push_back(cell);
    ASSERT_GE(columns.size(), 9u) << row;
    EXPECT_EQ(columns[6], "0") << row;  // exit value
    EXPECT_EQ(columns[7], "0") << row;  // signal
    ++jobs;
  }
  EXPECT_EQ(jobs, static_cast<int>(names.size()));
  for (const std::string& name : names) {
    EXPECT_EQ(VideoFrames(in / (name + "_fast.mp4")), 30) << name;
  }
  EXPECT_TRUE(TempFoldersIn(TempFolderOf(in / "a.avi").parent_path().parent_path()).empty());
}

// Interrupted, probe cleans up as an encode does: no temporary folder, no source link.
TEST_F(ManyProcesses, AnInterruptedProbeLeavesNothingBehind) {
  // An MP3 stream is decoded to count its samples: a long one keeps the proxy busy.
  const fs::path source = folder_.Path() / "long.avi";
  std::string out;
  ASSERT_EQ(Shell("ffmpeg -nostdin -v error -y -f lavfi -i "
                  "color=gray:size=32x32:rate=1:duration=1200 -f lavfi "
                  "-i sine=frequency=440:sample_rate=22050:duration=1200 -c:v rawvideo -pix_fmt "
                  "yuv420p -c:a "
                  "libmp3lame -b:a 32k " +
                      Quote(source) + " 2>&1",
                  &out),
            0)
      << out;
  const fs::path temp = TempFolderOf(source);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    t_Background probe({KIVO_ENCODER, "probe", source.string()}, folder_.Path() / "probe.txt");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(temp / "src.avi"); }, 60));
    kill(probe.Pid(), signal);
    EXPECT_EQ(probe.Wait(), 130) << FileBytes(folder_.Path() / "probe.txt");
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_TRUE(TempFoldersIn(temp.parent_path().parent_path()).empty());
  }
}

// A whole-drive run after a crash must not queue what the crash left in a temporary folder.
TEST_F(ManyProcesses, TheFolderWalkSkipsTheProgramsTemporaryFolders) {
  const fs::path in = folder_.Path() / "in";
  for (const char* sub : {"TEMP Kivo Encoder", "TEMP Kivo Encoder 4", "clips"}) {
    fs::create_directories(in / sub);
  }
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(in / "clips" / "a.avi", spec);
  fs::copy_file(in / "clips" / "a.avi", in / "TEMP Kivo Encoder" / "src.avi");
  fs::copy_file(in / "clips" / "a.avi", in / "TEMP Kivo Encoder 4" / "src.avi");

  std::string out;
  ASSERT_EQ(Shell(Quote(KIVO_ENCODER) + " " + Quote(config_) + " --preset fast --dry-run --json " +
                      Quote(in) + " 2>&1",
                  &out),
            0)
      << out;
  std::size_t tasks = 0;
  for (std::size_t at = out.find("{\"source\": "); at != std::string::npos;
       at = out.find("{\"source\": ", at + 1)) {
    ++tasks;
  }
  EXPECT_EQ(tasks, 1u) << out;
  EXPECT_EQ(out.find("src.avi"), std::string::npos) << out;
}

TEST_F(ManyProcesses, APresetWhoseSuffixLeavesTheFolderIsDroppedWithItsRule) {
  std::string out;
  ASSERT_EQ(Shell(Quote(KIVO_ENCODER) + " presets " + Quote(config_) + " 2>&1", &out), 0) << out;
  EXPECT_NE(out.find("climbs"), std::string::npos) << out;
  EXPECT_NE(out.find("the suffix holds a path separator"), std::string::npos) << out;

  // And nothing is written above the source's folder.
  const fs::path in = folder_.Path() / "a" / "b";
  fs::create_directories(in);
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(in / "x.avi", spec);
  ASSERT_EQ(Shell(Quote(KIVO_ENCODER) + " " + Quote(config_) + " --no-log " + Quote(in / "x.avi") +
                      " 2>&1",
                  &out),
            0)
      << out;
  EXPECT_TRUE(fs::exists(in / "x_fast.mp4"));
  for (const auto& entry : fs::recursive_directory_iterator(folder_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find("up"), std::string::npos) << entry.path();
  }
}

}  // namespace
}  // namespace n_pov::n_test
