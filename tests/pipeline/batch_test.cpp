// Several tasks at once in one process (encode --jobs), and the tools a process keeps in its
// temporary folder from one task to the next.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>

#include "engine/temp_folder.h"
#include "engine/task_queue.h"
#include "pipeline_support.h"
#include "tools/tool_archive.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

const char kConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
    R"(<preset name="fast" suffix="_fast" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="slow" suffix="_slow" on="0"><hint quality="1" compression="1" speed="1" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset slower"/></preset>)"
    R"(</presets></kivo_encoder>)";

// Every decoded picture's and the decoded sound's checksums, as ffmpeg prints them.
std::string Decoded(const fs::path& result) {
  std::string out;
  Shell("ffmpeg -nostdin -v error -i " + Quote(result) +
            " -map 0:v -f framemd5 - -map 0:a? -f md5 - 2>&1",
        &out);
  return out;
}

std::vector<fs::path> TempFoldersIn(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (IsTempFolderName(Wide(entry.path().filename()), false)) found.push_back(entry.path());
  }
  return found;
}

std::vector<std::uint32_t> EncodersOf(int pid) {
  std::vector<std::uint32_t> encoders;
  for (const std::uint32_t child : ChildrenOf(pid)) {
    if (CommandOf(child).rfind("x264", 0) == 0) encoders.push_back(child);
  }
  return encoders;
}

class Batch : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = folder_.Path() / "batch.config.xml";
    std::ofstream(config_) << kConfig;
  }
  std::string Encoder() const { return Quote(KIVO_ENCODER) + " " + Quote(config_); }
  std::vector<std::string> EncoderArguments(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {KIVO_ENCODER, config_.string()});
    return arguments;
  }

  t_MountedFolder folder_;
  fs::path config_;
};

TEST_F(Batch, TwoAtOnceMakeWhatOneAtATimeMakesAndSumUpInQueueOrder) {
  const fs::path one = folder_.Path() / "one", two = folder_.Path() / "two";
  for (const fs::path& in : {one, two}) {
    fs::create_directories(in);
    MakeAvi(in / "a.avi", t_SourceSpec{640, 480, 6});  // the longest first
    MakeAvi(in / "b.avi", t_SourceSpec{160, 120, 0.5});
    MakeAvi(in / "c.avi", t_SourceSpec{160, 120, 1, 25, 1, 0});
  }
  std::string byOne, byTwo;
  ASSERT_EQ(Shell(Encoder() + " -j 1 " + Quote(one) + " 2>&1", &byOne), 0) << byOne;
  ASSERT_EQ(Shell(Encoder() + " --jobs 2 " + Quote(two) + " 2>&1", &byTwo), 0) << byTwo;

  for (const char* name : {"a_fast.mp4", "b_fast.mp4", "c_fast.mp4"}) {
    SCOPED_TRACE(name);
    const std::string decoded = Decoded(two / name);
    EXPECT_NE(decoded.find("0,"), std::string::npos) << decoded;  // pictures were decoded
    EXPECT_EQ(decoded, Decoded(one / name));
  }
  EXPECT_EQ(VideoFrames(two / "a_fast.mp4"), 150);
  // They ran together: the second task had started before the first ended (which of them
  // ends first is the machine's business), and the summary still lists them in the queue's
  // order.
  EXPECT_LT(byTwo.find("[2/3] b.avi (fast)"), byTwo.find("[1/3] a.avi (fast) done")) << byTwo;
  const std::string summary = byTwo.substr(byTwo.find("\nsummary:\n"));
  const std::size_t a = summary.find("[1] " + (two / "a.avi").string());
  const std::size_t b = summary.find("[2] " + (two / "b.avi").string());
  const std::size_t c = summary.find("[3] " + (two / "c.avi").string());
  EXPECT_TRUE(a < b && b < c && c != std::string::npos) << summary;
  EXPECT_NE(summary.find("3 done, 0 failed"), std::string::npos) << summary;
  EXPECT_TRUE(TempFoldersIn(folder_.Path()).empty());
}

// Ctrl+C while two tasks encode: both are aborted through their clean-up.
TEST_F(Batch, AnInterruptWithTwoTasksRunningLeavesNoToolNoFolderNoResult) {
  const fs::path in = folder_.Path() / "in";
  fs::create_directories(in);
  MakeAvi(in / "a.avi", t_SourceSpec{320, 240, 20});
  MakeAvi(in / "b.avi", t_SourceSpec{320, 240, 20});
  const fs::path out = folder_.Path() / "out.txt";
  t_Background batch(EncoderArguments({"--preset", "slow", "-j", "2", in.string()}), out);
  ASSERT_TRUE(batch.Started());
  std::vector<std::uint32_t> encoders;
  ASSERT_TRUE(WaitFor(
      [&] {
        encoders = EncodersOf(batch.Pid());
        return encoders.size() == 2;
      },
      240))
      << FileBytes(out);
  const std::vector<std::uint32_t> tools = ChildrenOf(batch.Pid());
  EXPECT_EQ(TempFoldersIn(folder_.Path()).size(), 2u);

  kill(batch.Pid(), SIGINT);
  EXPECT_EQ(batch.Wait(), 130);
  for (const std::uint32_t tool : tools) EXPECT_FALSE(ProcessAlive(tool)) << CommandOf(tool);
  EXPECT_TRUE(TempFoldersIn(folder_.Path()).empty());
  EXPECT_FALSE(fs::exists(in / "a_slow.mp4"));
  EXPECT_FALSE(fs::exists(in / "b_slow.mp4"));
  const std::string text = FileBytes(out);
  EXPECT_NE(text.find("[1] " + (in / "a.avi").string() + " (slow): aborted"), std::string::npos)
      << text;
  EXPECT_NE(text.find("[2] " + (in / "b.avi").string() + " (slow): aborted"), std::string::npos)
      << text;
}

// The drive's folders held by a process running two tasks are passed over by another process,
// which takes a folder of its own and finishes its task.
TEST_F(Batch, ASecondProcessBesideTwoAtOnceGetsAFolderOfItsOwn) {
  const fs::path in = folder_.Path() / "in";
  const fs::path other = folder_.Path() / "other";
  fs::create_directories(in);
  fs::create_directories(other);
  MakeAvi(in / "a.avi", t_SourceSpec{320, 240, 20});
  MakeAvi(in / "b.avi", t_SourceSpec{320, 240, 20});
  MakeAvi(other / "c.avi", t_SourceSpec{160, 120, 1});
  t_Background batch(EncoderArguments({"--preset", "slow", "-j", "2", in.string()}),
                     folder_.Path() / "batch.txt");
  ASSERT_TRUE(batch.Started());
  ASSERT_TRUE(WaitFor([&] { return EncodersOf(batch.Pid()).size() == 2; }, 240))
      << FileBytes(folder_.Path() / "batch.txt");

  std::string out;
  ASSERT_EQ(Shell(Encoder() + " --log " + Quote(other / "c.avi") + " 2>&1", &out), 0) << out;
  EXPECT_EQ(VideoFrames(other / "c_fast.mp4"), 25);
  const std::wstring third = TempFolderSibling(Wide(TempFolderOf(other / "c.avi")), 3);
  const std::wstring log = ReadUtf16Log(other / "c_fast.log.txt");
  EXPECT_NE(log.find(L"using \"" + third + L"\" as temp folder"), std::wstring::npos)
      << Narrow(log);

  kill(batch.Pid(), SIGINT);
  EXPECT_EQ(batch.Wait(), 130);
  EXPECT_TRUE(TempFoldersIn(folder_.Path()).empty());
}

// The queue's side: the same source under the same preset twice never runs twice at once,
// while another task takes the second place.
TEST_F(Batch, TasksThatWouldWriteTheSameResultNeverRunTogether) {
  MakeAvi(folder_.Path() / "a.avi", t_SourceSpec{320, 240, 2});
  MakeAvi(folder_.Path() / "b.avi", t_SourceSpec{160, 120, 1});
  const Preset preset = FastPreset(L"fast");
  TaskQueue queue(false);
  queue.SetParallelTasks(2);
  queue.AddTask(&preset, Wide(folder_.Path() / "a.avi"));
  queue.AddTask(&preset, Wide(folder_.Path() / "a.avi"));
  queue.AddTask(&preset, Wide(folder_.Path() / "b.avi"));
  queue.Tick();
  EXPECT_TRUE(queue.IsRunning(0));
  EXPECT_FALSE(queue.IsRunning(1));
  EXPECT_TRUE(queue.IsRunning(2));
  bool together = false;
  RunQueue(queue, 120, [&](const TaskQueue& q) {
    together = together || (q.IsRunning(0) && q.IsRunning(1));
    return false;
  });
  EXPECT_FALSE(together);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(queue.TaskAt(i).state, kDone) << Narrow(queue.TaskAt(i).statusText);
  EXPECT_EQ(VideoFrames(folder_.Path() / "a_fast.mp4"), 50);
  EXPECT_TRUE(TempFoldersIn(folder_.Path()).empty());
}

// Between two tasks the tools stay in the folder; one that was cut short, changed or removed
// meanwhile is written again before the next task runs it, and the others are left alone.
TEST_F(Batch, AKeptToolThatChangedBetweenTasksIsWrittenAgain) {
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    MakeAvi(folder_.Path() / name, t_SourceSpec{160, 120, 1});
  }
  const Preset preset = FastPreset(L"fast");
  TaskQueue queue(false);
  for (const char* name : {"a.avi", "b.avi", "c.avi"}) {
    queue.AddTask(&preset, Wide(folder_.Path() / name));
  }
  RunQueue(queue, 120, [](const TaskQueue& q) { return q.CursorIndex() == 1; });
  ASSERT_EQ(queue.TaskAt(0).state, kDone);
  const fs::path folder = TempFolderOf(folder_.Path() / "a.avi");
  std::set<std::string> kept, tools{Narrow(n_system::kTempFolderLockName)};
  for (const auto& entry : fs::directory_iterator(folder)) {
    kept.insert(entry.path().filename().string());
  }
  for (const wchar_t* name : kToolNames) tools.insert(Narrow(name));
  EXPECT_EQ(kept, tools);  // the tools, and nothing of the first task

  const fs::path encoder = folder / Narrow(kToolNames[kToolX264_8]);
  const fs::path muxer = folder / Narrow(kToolNames[kToolMuxer]);
  const fs::path audio = folder / Narrow(kToolNames[kToolAudioEncoder]);
  const fs::path proxy = folder / Narrow(kToolNames[kToolProxy]);
  const std::string encoderBytes = FileBytes(encoder), muxerBytes = FileBytes(muxer),
                    audioBytes = FileBytes(audio);
  const auto proxyWritten = fs::last_write_time(proxy);
  fs::resize_file(encoder, encoderBytes.size() / 2);
  {
    std::fstream flip(muxer, std::ios::in | std::ios::out | std::ios::binary);
    flip.seekp(static_cast<std::streamoff>(muxerBytes.size() / 2));
    flip.put(static_cast<char>(~muxerBytes[muxerBytes.size() / 2]));
  }
  fs::remove(audio);

  RunQueue(queue, 120, [](const TaskQueue& q) { return q.CursorIndex() == 2; });
  EXPECT_EQ(queue.TaskAt(1).state, kDone) << Narrow(queue.TaskAt(1).statusText);
  EXPECT_EQ(VideoFrames(folder_.Path() / "b_fast.mp4"), 25);
  EXPECT_TRUE(FileBytes(encoder) == encoderBytes);
  EXPECT_TRUE(FileBytes(muxer) == muxerBytes);
  EXPECT_TRUE(FileBytes(audio) == audioBytes);
  EXPECT_EQ(fs::last_write_time(proxy), proxyWritten);  // kept as it was

  RunQueue(queue);
  EXPECT_EQ(queue.TaskAt(2).state, kDone);
  EXPECT_FALSE(fs::exists(folder));  // the queue ran dry
}

}  // namespace
}  // namespace n_pov::n_test
