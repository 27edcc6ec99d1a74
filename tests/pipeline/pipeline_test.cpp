// The whole pipeline with the real tools on small generated sources: what lands beside the
// source, what the log says, and how the queue behaves while tools run.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <thread>

#include "engine/launch_plan.h"
#include "engine/task_queue.h"
#include "engine/task_queue_test_access.h"
#include "engine/temp_folder.h"
#include "pipeline_support.h"
#include "system/fs.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class Pipeline : public ::testing::Test {
 protected:
  fs::path Source(const std::string& name, const t_SourceSpec& spec = t_SourceSpec()) {
    const fs::path path = folder_.Path() / name;
    MakeAvi(path, spec);
    return path;
  }

  // What a dry run of the same job plans: the media info it keeps and the video settings.
  t_TaskPlan ProbeOnly(const Preset& preset, const fs::path& source) {
    TaskQueue probe(true);
    probe.SetProbeOnly(true);
    probe.AddTask(&preset, Wide(source));
    RunQueue(probe, 60);
    EXPECT_TRUE(probe.LastPlan().accepted) << Narrow(probe.TaskAt(0).statusText);
    return probe.LastPlan();
  }

  // After any task: nothing of the run is left but the results and the log.
  void ExpectCleanedUp(const TaskQueue& queue, const fs::path& source) {
    EXPECT_FALSE(fs::exists(TempFolderOf(source))) << TempFolderOf(source);
    EXPECT_EQ(queue.ProxyProcessId(), 0u);
    EXPECT_EQ(queue.ToolProcessId(), 0u);
    EXPECT_TRUE(t_TaskQueueTestAccess::TempFolder(queue).empty());
  }

  t_MountedFolder folder_;
};

// The console program's loop: tick, then wait for a tool to end rather than for a fixed
// time. Each step starts as soon as the tool before it has ended, so a task of four tool
// steps (probe, audio, video, mux) finishes in a few waits, none of which lasts its timeout.
TEST_F(Pipeline, WaitingForToolsStartsEachStepWhenTheToolBeforeEnds) {
  const fs::path source = Source("clip.avi");
  Preset preset = FastPreset(L"fast");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  const auto start = std::chrono::steady_clock::now();
  int waits = 0;
  while (queue.CursorIndex() != -1 && waits < 40) {
    queue.Tick();
    if (queue.CursorIndex() == -1) break;
    queue.WaitForTools(60000);
    ++waits;
  }
  const Task& t = queue.TaskAt(0);
  ASSERT_EQ(t.state, kDone) << Narrow(t.statusText);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(50));
  // One wait per tool that ends (the proxy and the tool it feeds end apart), and no more.
  EXPECT_GE(waits, 4);
  EXPECT_LE(waits, 7);
  EXPECT_EQ(ProbeStreams(folder_.Path() / "clip_fast.mp4").size(), 2u);
  ExpectCleanedUp(queue, source);
}

TEST_F(Pipeline, OneVideoOneAudioToMp4WithItsLog) {
  const fs::path source = Source("clip.avi");
  const std::string before = FileBytes(source);
  Preset preset = FastPreset(L"fast");
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  const t_RunRecord run = RunQueue(queue);

  const Task& t = queue.TaskAt(0);
  ASSERT_EQ(t.state, kDone) << Narrow(t.statusText);
  EXPECT_EQ(t.progress, 100);
  EXPECT_EQ(t.resultPath, Wide(folder_.Path() / "clip_fast.mp4"));
  EXPECT_GE(t.finishTime, t.startTime);
  EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
  EXPECT_NE(std::find(run.statusTexts.begin(), run.statusTexts.end(), L"Encoding audio"),
            run.statusTexts.end());
  EXPECT_EQ(FileBytes(source), before);  // the source is never touched
  ExpectCleanedUp(queue, source);

  const auto streams = ProbeStreams(folder_.Path() / "clip_fast.mp4");
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(CountType(streams, "audio"), 1);
  for (const t_StreamFacts& s : streams) {
    if (s.at("codec_type") == "video") {
      EXPECT_EQ(s.at("codec_name"), "h264");
      EXPECT_EQ(s.at("width"), "160");
      EXPECT_EQ(s.at("height"), "120");
      EXPECT_EQ(s.at("nb_read_frames"), "25");
    } else {
      EXPECT_EQ(s.at("codec_name"), "aac");
    }
  }

  // The log: stamped events in order, continuation lines without stamps.
  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_fast.log.txt");
  const std::wstring stamp = LR"(\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2} )";
  const std::wstring events[] = {
      L"starting new task\r\nusing \"fast\" preset:\r\n\taudio cmd \" -q 0.3\"\r\n",
      L"retrieving media info...\r\n",
      L"got media info:\r\n\tfile contains 1 video stream(s):\r\n\t\tvideo stream #0, 160x120 "
      L"pixels, YCbCr colorspace, "
      L"4:2:0 subsampling, 25/1 frames per second (25.0), 25 frames (1s);\r\n\tfile contains 1 "
      L"audio stream(s):\r\n"
      L"\t\taudio stream #1, 2 channels, 16 bits per sample, 48000 samples per second, 48000 "
      L"samples (1s);\r\n",
      L"encoding audio stream #0...\r\n",
      L"done encoding audio stream\r\n",
      L"encoding video stream #0, pass #1...\r\nusing bt601 standard \r\n",
      L"\r\ndone encoding video stream\r\n",
      L"muxing...\r\n",
      L"done muxing\r\n",
      L"moving result...\r\ndone moving result\r\n",
      L"task finished, thank you for using Kivo Encoder ^_^\r\n",
      L"performing cleanup...\r\n",
  };
  std::size_t at = 0;
  for (const std::wstring& event : events) {
    const std::size_t found = log.find(event, at);
    ASSERT_NE(found, std::wstring::npos) << Narrow(event) << "\n--- log ---\n" << Narrow(log);
    at = found + event.size();
  }
  EXPECT_EQ(log.substr(log.size() - 42), L"performing cleanup...\r\ndone with cleanup\r\n");
  EXPECT_TRUE(std::regex_search(log, std::wregex(L"^" + stamp + L"starting new task\r\n")));
  EXPECT_TRUE(std::regex_search(log, std::wregex(stamp + L"task finished, thank you")));

  // Every launch the log shows is one the dry run would list, in the same order.
  const t_MediaInfo kept = ProbeOnly(preset, source).kept;
  const std::wregex launching(LR"re(launching "([^"]*)" with "(.*)" arguments\r\n)re");
  std::vector<std::wstring> logged;
  for (std::wsregex_iterator it(log.begin(), log.end(), launching), end; it != end; ++it) {
    logged.push_back((*it)[2]);
  }
  std::vector<std::wstring> planned;
  for (const t_PlannedLaunch& launch :
       PlanLaunches(preset, TempFolderFor(Wide(source)), kept, true, L"/dev/null")) {
    if (launch.tool != kToolProxy) planned.push_back(launch.arguments);
  }
  EXPECT_EQ(logged, planned);
}

struct t_ShapeCase {
  const char* name;
  t_SourceSpec spec;
  t_EncoderTool encoderTool;
  bool emptyAudioCommand;
  int videoOut;
  int audioOut;
};

TEST_F(Pipeline, StreamShapesReachTheMp4) {
  t_SourceSpec twoVideo;
  twoVideo.videoStreams = 2;
  t_SourceSpec twoAudio;
  twoAudio.audioStreams = 2;
  t_SourceSpec noAudio;
  noAudio.audioStreams = 0;
  const t_ShapeCase cases[] = {
      {"two_video", twoVideo, kEncoderX264_8, false, 2, 1},
      {"two_audio", twoAudio, kEncoderX265_8, false, 1, 2},
      {"no_audio", noAudio, kEncoderX264_8, false, 1, 0},
      {"empty_audio_cmd", t_SourceSpec(), kEncoderX264_8, true, 1, 0},
  };
  for (const t_ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path source = Source(std::string(c.name) + ".avi", c.spec);
    Preset preset = FastPreset(L"s", c.encoderTool);
    if (c.emptyAudioCommand) preset.audioCmd.clear();
    TaskQueue queue(false);
    queue.AddTask(&preset, Wide(source));
    const t_RunRecord run = RunQueue(queue);
    ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
    if (c.audioOut == 0) {
      // No audio to encode: the tick that accepts the media info jumps to 9.
      EXPECT_NE(std::find(run.progress.begin(), run.progress.end(), 9), run.progress.end());
      EXPECT_EQ(std::find(run.progress.begin(), run.progress.end(), 5), run.progress.end());
    }
    const auto streams = ProbeStreams(folder_.Path() / (std::string(c.name) + "_s.mp4"));
    EXPECT_EQ(CountType(streams, "video"), c.videoOut);
    EXPECT_EQ(CountType(streams, "audio"), c.audioOut);
    for (const t_StreamFacts& s : streams) {
      if (s.at("codec_type") != "video") continue;
      EXPECT_EQ(s.at("codec_name"), c.encoderTool >= 2 ? "hevc" : "h264");
      EXPECT_EQ(s.at("nb_read_frames"), "25");
    }
    ExpectCleanedUp(queue, source);
  }
}

TEST_F(Pipeline, RawStreamsTenBitX265AndSizeCap) {
  const fs::path source = Source("clip.avi", t_SourceSpec{320, 240});
  Preset preset = FastPreset(L"raw", kEncoderX265_10);
  preset.muxerTool = kNoMuxer;
  preset.maxWidth = 160;
  preset.maxHeight = 160;
  preset.resizeMethod = t_ResizeMethod::kBicubic;
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue);
  const Task& t = queue.TaskAt(0);
  ASSERT_EQ(t.state, kDone) << Narrow(t.statusText);
  EXPECT_EQ(t.resultPath, Wide(folder_.Path() / "clip_raw.0.hevc"));
  EXPECT_FALSE(fs::exists(folder_.Path() / "clip_raw.mp4"));
  const auto video = ProbeStreams(folder_.Path() / "clip_raw.0.hevc");
  ASSERT_EQ(video.size(), 1u);
  EXPECT_EQ(video[0].at("codec_name"), "hevc");
  EXPECT_EQ(video[0].at("pix_fmt"), "yuv420p10le");
  EXPECT_EQ(video[0].at("profile"), "Main 10");
  EXPECT_EQ(video[0].at("width"), "160");  // 320x240 capped at 160 wide
  EXPECT_EQ(video[0].at("height"), "120");
  EXPECT_EQ(video[0].at("nb_read_frames"), "25");
  const auto audio = ProbeStreams(folder_.Path() / "clip_raw.0.aac");
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].at("codec_name"), "aac");
  // The size a summary shows is that of every result file together.
  EXPECT_EQ(t.resultFiles, 2u);
  EXPECT_EQ(t.resultBytes, fs::file_size(folder_.Path() / "clip_raw.0.hevc") +
                               fs::file_size(folder_.Path() / "clip_raw.0.aac"));
}

TEST_F(Pipeline, TwoPassesHitTheDerivedBitrate) {
  // 4 s at 25 fps, 320x240: 1000 kbit/s base scales to q = 0.25, f = 26/24.
  t_SourceSpec spec{320, 240, 4};
  spec.audioStreams = 0;
  spec.videoFilter = ",noise=alls=20:allf=t";  // enough detail to spend the bits on
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"two", kEncoderX264_8, 2);
  preset.videoCmd = L" --preset veryfast";
  preset.baseBitrate = 1000;
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  const t_RunRecord run = RunQueue(queue);
  ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  const std::uint32_t bitrate = ProbeOnly(preset, source).videoSettings.bitrate;
  ASSERT_GT(bitrate, 0u);
  bool sawFirstPass = false;
  for (const std::wstring& text : run.statusTexts) {
    sawFirstPass |= text.rfind(L"Encoding video, pass 1/2\n", 0) == 0;
  }
  EXPECT_TRUE(sawFirstPass);

  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_two.log.txt");
  const std::size_t first = log.find(L" --pass 1 ");
  const std::size_t second = log.find(L" --pass 2 ");
  ASSERT_NE(first, std::wstring::npos);
  ASSERT_NE(second, std::wstring::npos);
  EXPECT_LT(first, second);
  EXPECT_NE(log.find(L" --bitrate " + std::to_wstring(bitrate) + L" "), std::wstring::npos);
  EXPECT_NE(log.find(L"--log-level debug -o /dev/null -\" arguments"), std::wstring::npos);
  EXPECT_NE(log.find(L"encoding video stream #0, pass #2...\r\n"), std::wstring::npos);

  // The MP4's video bitrate lands near the derived one (x264's rate control on 100 frames).
  std::string out;
  ASSERT_EQ(Shell("ffprobe -v error -select_streams v -show_entries "
                  "format=duration:stream=bit_rate -of csv=p=0 " +
                      Quote(folder_.Path() / "clip_two.mp4"),
                  &out),
            0);
  const double measured = std::stod(out) / 1000;
  EXPECT_GT(measured, bitrate * 0.75) << out;
  EXPECT_LT(measured, bitrate * 1.25) << out;
}

TEST_F(Pipeline, ThreePassesRunOneThreeTwo) {
  t_SourceSpec spec;
  spec.audioStreams = 0;
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"three", kEncoderX264_8, 3);
  preset.baseBitrate = 500;
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue);
  ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_three.log.txt");
  const std::size_t p1 = log.find(L" --pass 1 "), p3 = log.find(L" --pass 3 "),
                    p2 = log.find(L" --pass 2 ");
  ASSERT_TRUE(p1 != std::wstring::npos && p3 != std::wstring::npos && p2 != std::wstring::npos)
      << Narrow(log);
  EXPECT_LT(p1, p3);
  EXPECT_LT(p3, p2);
  EXPECT_EQ(ProbeStreams(folder_.Path() / "clip_three.mp4").at(0).at("nb_read_frames"), "25");
}

TEST_F(Pipeline, ASourceInsideTheTemporaryFolderIsRefusedNotDeleted) {
  if (!folder_.Mounted()) {
    GTEST_SKIP() << "needs a file system of its own for its temporary folder";
  }
  const fs::path temp = TempFolderOf(folder_.Path() / "clip.avi");
  fs::create_directories(temp);
  const fs::path source = temp / "src.avi";
  MakeAvi(source, t_SourceSpec());
  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue);
  EXPECT_EQ(queue.TaskAt(0).errorCode, 2u) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_TRUE(fs::exists(source));
}

TEST_F(Pipeline, AnExistingResultIsReplacedAndOneThatCannotBeDeletedFailsTheTask) {
  t_SourceSpec spec;
  spec.audioStreams = 0;
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"x");
  std::ofstream(folder_.Path() / "clip_x.mp4") << "old result";
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue);
  ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_EQ(CountType(ProbeStreams(folder_.Path() / "clip_x.mp4"), "video"), 1);
  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_x.log.txt");
  EXPECT_NE(log.find(L"moving result...\r\noutput file " + Wide(folder_.Path() / "clip_x.mp4") +
                     L" already exists\r\nexisting output file successfully deleted\r\ndone moving "
                     L"result\r\n"),
            std::wstring::npos)
      << Narrow(log);

  // A folder in the result's place cannot be deleted as a file.
  fs::remove(folder_.Path() / "clip_x.mp4");
  fs::create_directories(folder_.Path() / "clip_x.mp4" / "inside");
  queue.Requeue(0);
  RunQueue(queue);
  const Task& t = queue.TaskAt(1);
  EXPECT_EQ(t.state, kError);
  EXPECT_EQ(t.errorCode, 11u);
  EXPECT_NE(t.errorDetail, 0u);
  EXPECT_EQ(t.statusText,
            L"failed to delete existing output file ( " + std::to_wstring(t.errorDetail) + L" )");
  EXPECT_TRUE(fs::exists(folder_.Path() / "clip_x.mp4" / "inside"));
  ExpectCleanedUp(queue, source);
  const std::wstring failedLog = ReadUtf16Log(folder_.Path() / "clip_x.log.txt");
  EXPECT_NE(failedLog.find(L"task failed: failed to delete existing output file, error #" +
                           std::to_wstring(t.errorDetail) + L"\r\n"),
            std::wstring::npos);
}

// The window can take sources while a task runs: one that comes in under the running task's
// result name is a user's file, and the task fails rather than replace it.
TEST_F(Pipeline, ASourceQueuedUnderARunningTasksResultNameIsNotReplaced) {
  t_SourceSpec spec;
  spec.audioStreams = 0;
  const fs::path source = Source("clip.avi", spec);
  const fs::path users = folder_.Path() / "clip_x.mp4";
  Preset preset = FastPreset(L"x");
  Preset other = FastPreset(L"y");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue, 60, [](const TaskQueue& q) { return q.TaskAt(0).state == kProcessing; });
  ASSERT_EQ(queue.TaskAt(0).state, kProcessing);
  // An AVI under an MP4's name: the proxy reads what it is.
  MakeAvi(folder_.Path() / "made.avi", spec);
  fs::rename(folder_.Path() / "made.avi", users);
  const std::string before = FileBytes(users);
  queue.AddTask(&other, Wide(users));
  RunQueue(queue);

  const Task& running = queue.TaskAt(0);
  EXPECT_EQ(running.state, kError);
  EXPECT_EQ(running.errorCode, kErrorResultReplacesSource);
  EXPECT_EQ(running.statusText, L"the result would replace a source of the queue: " + Wide(users));
  EXPECT_EQ(FileBytes(users), before);
  ExpectCleanedUp(queue, source);
  // The source that came in is encoded as any other.
  ASSERT_EQ(queue.TaskAt(1).state, kDone) << Narrow(queue.TaskAt(1).statusText);
  EXPECT_EQ(VideoFrames(folder_.Path() / "clip_x_y.mp4"), VideoFrames(users));
}

TEST_F(Pipeline, SourceProblemsFoundOnTheWay) {
  // An AviSynth script: no AviSynth on Linux, the probe fails; the link beside it (a stale
  // one is replaced first) is gone afterwards.
  const fs::path script = folder_.Path() / "clip.avs";
  std::ofstream(script) << "ColorBars()\n";
  // (A stale link is a second name of some script: a file with no other name is the user's.)
  std::ofstream(folder_.Path() / "old.avs") << "stale";
  fs::create_hard_link(folder_.Path() / "old.avs", folder_.Path() / "~kivo_encoder.tmp.avs");
  // A source deleted after it was queued: the hard link to it fails.
  const fs::path gone = Source("gone.avi");
  // Audio only: no video stream to encode.
  t_SourceSpec audioOnly;
  audioOnly.videoStreams = 0;
  const fs::path noVideo = Source("novideo.avi", audioOnly);

  const fs::path second = Source("second.avi");
  Preset preset = FastPreset(L"p");
  Preset rgb = FastPreset(L"rgb");  // a YCbCr source for an RGB preset
  rgb.colorSpace = kColourRgb;
  rgb.subsampling = kSubsampling444;
  Preset full = FastPreset(L"444");  // a 4:2:0 source for a 4:4:4 preset
  full.subsampling = kSubsampling444;
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(script));
  queue.AddTask(&preset, Wide(gone));
  queue.AddTask(&preset, Wide(noVideo));
  queue.AddTask(&rgb, Wide(second));
  queue.AddTask(&full, Wide(second));
  fs::remove(gone);
  RunQueue(queue);

  const struct {
    std::uint32_t code;
    bool detail;
  } expected[] = {{23, true}, {10, true}, {5, false}, {7, false}, {6, false}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const Task& t = queue.TaskAt(i);
    EXPECT_EQ(t.state, kError);
    EXPECT_EQ(t.errorCode, expected[i].code) << Narrow(t.statusText);
    EXPECT_EQ(t.errorDetail != 0, expected[i].detail);
  }
  EXPECT_EQ(queue.TaskAt(1).errorDetail, 2u);  // the system's "no such file"
  EXPECT_FALSE(fs::exists(folder_.Path() / "~kivo_encoder.tmp.avs"));
  EXPECT_TRUE(fs::exists(script));
  ExpectCleanedUp(queue, second);
}

// Runs the queue until the video encoder of the first pass is running.
void RunUntilVideoEncoderRuns(TaskQueue& queue) {
  RunQueue(queue, 60, [](const TaskQueue& q) {
    return q.ToolProcessId() != 0 &&
           q.TaskAt(q.CursorIndex()).statusText.rfind(L"Encoding video", 0) == 0;
  });
  ASSERT_NE(queue.ToolProcessId(), 0u);
}

TEST_F(Pipeline, PauseFreezesTheToolsAndResumeFinishesTheTask) {
  t_SourceSpec spec{320, 240, 10};
  spec.audioStreams = 0;
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"p", kEncoderX264_8, 1);
  preset.videoCmd = L" --preset slower";
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunUntilVideoEncoderRuns(queue);
  const std::uint32_t tool = queue.ToolProcessId();
  const std::uint32_t proxy = queue.ProxyProcessId();

  queue.Pause();
  ASSERT_TRUE(queue.IsActive());
  EXPECT_EQ(queue.TaskAt(0).state, kPaused);
  // The stop signals take effect when the system gets to them: on a loaded machine that can
  // take longer than any fixed pause.
  const auto stopped = [&] {
    const char proxyState = proxy ? ProcessStateOf(proxy) : 'T';
    return ProcessStateOf(tool) == 'T' && (proxyState == 'T' || proxyState == 'Z');
  };
  ASSERT_TRUE(WaitFor(stopped, 30)) << ProcessStateOf(tool);

  queue.Resume();
  EXPECT_EQ(queue.TaskAt(0).state, kProcessing);
  // Likewise the signal that lets them go on.
  EXPECT_TRUE(WaitFor([&] { return ProcessStateOf(tool) != 'T'; }, 30));
  RunQueue(queue);
  EXPECT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_EQ(ProbeStreams(folder_.Path() / "clip_p.mp4").at(0).at("nb_read_frames"), "250");
}

TEST_F(Pipeline, AbortMidPassLeavesNoToolNoTempFolderAndKeepsTheState) {
  t_SourceSpec spec{320, 240, 10};
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"p", kEncoderX264_8, 2);
  preset.videoCmd = L" --preset slower";
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  queue.AddTask(&preset, Wide(source));
  RunUntilVideoEncoderRuns(queue);
  const std::uint32_t tool = queue.ToolProcessId();
  const std::uint32_t proxy = queue.ProxyProcessId();
  ASSERT_TRUE(fs::exists(TempFolderOf(source)));

  queue.Pause();  // aborting a paused task: it stays paused, and so does the queue
  queue.Abort();
  EXPECT_EQ(queue.TaskAt(0).state, kPaused);
  EXPECT_EQ(queue.CursorIndex(), 1);
  EXPECT_TRUE(queue.IsPaused());
  EXPECT_FALSE(ProcessAlive(tool));
  if (proxy) {
    EXPECT_FALSE(ProcessAlive(proxy));
  }
  // A task still waits: the folder stays for it, with the tools and nothing of the task's.
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(TempFolderOf(source))) {
    left.insert(entry.path().filename().string());
  }
  std::set<std::string> tools{Narrow(n_system::kTempFolderLockName)};
  for (const wchar_t* name : kToolNames) tools.insert(Narrow(name));
  EXPECT_EQ(left, tools);
  EXPECT_EQ(queue.ProxyProcessId(), 0u);
  EXPECT_EQ(queue.ToolProcessId(), 0u);
  EXPECT_FALSE(fs::exists(folder_.Path() / "clip_p.mp4"));
  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_p.log.txt");
  EXPECT_EQ(log.substr(log.size() - 42), L"performing cleanup...\r\ndone with cleanup\r\n");

  // Aborting a processing task: the same clean-up; it keeps "processing".
  queue.Resume();
  RunUntilVideoEncoderRuns(queue);
  queue.Abort();
  EXPECT_EQ(queue.TaskAt(1).state, kProcessing);
  EXPECT_EQ(queue.CursorIndex(), -1);
  ExpectCleanedUp(queue, source);
}

TEST_F(Pipeline, AProxyThatDiesMidTransferFailsTheTask) {
  t_SourceSpec spec{320, 240, 10};
  const fs::path source = Source("clip.avi", spec);
  Preset preset = FastPreset(L"p");
  preset.videoCmd = L" --preset slower";
  struct t_Case {
    const wchar_t* stage;
    std::uint32_t code;
  };
  for (const t_Case c : {t_Case{L"Encoding audio", 24}, t_Case{L"Encoding video", 25}}) {
    SCOPED_TRACE(c.code);
    TaskQueue queue(false);
    queue.AddTask(&preset, Wide(source));
    RunQueue(queue, 60, [&](const TaskQueue& q) {
      return q.ProxyProcessId() != 0 && q.TaskAt(0).statusText.rfind(c.stage, 0) == 0;
    });
    ASSERT_NE(queue.ProxyProcessId(), 0u);
    kill(static_cast<pid_t>(queue.ProxyProcessId()), SIGKILL);
    RunQueue(queue);
    EXPECT_EQ(queue.TaskAt(0).errorCode, c.code) << Narrow(queue.TaskAt(0).statusText);
    EXPECT_NE(queue.TaskAt(0).errorDetail, 0u);
    ExpectCleanedUp(queue, source);
  }
}

}  // namespace
}  // namespace n_pov::n_test

namespace n_pov::n_test {
namespace {

// Failures of the first stage that only a hostile file system produces. Each needs a file
// system of its own, so the test is skipped where mounting is not allowed.
TEST(PipelineFileSystem, FirstStageFailuresOfTheTempFolderToolsAndProxy) {
  struct t_Case {
    const char* name;
    const char* options;
    std::uint32_t code;
  };
  const t_Case cases[] = {
      {"proxy on a noexec file system", "size=64m,noexec", 22},
      // Out of inodes rather than out of space: a full tmpfs answers writes through a mapping
      // with SIGBUS instead of an error, which the unpacker cannot catch.
      {"no room for the tools", "size=64m,nr_inodes=8", 1},
      // The results could not be placed there either: found before the temporary folder.
      {"read-only file system", "size=16m", 30},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.name);
    t_MountedFolder folder(c.options);
    if (!folder.Mounted()) {
      GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    }
    t_SourceSpec spec;
    spec.seconds = 0.04;
    spec.audioStreams = 0;
    const fs::path source = folder.Path() / "clip.avi";
    MakeAvi(source, spec);
    if (c.code == 30) {
      ASSERT_TRUE(folder.MakeReadOnly());
    }
    Preset preset = FastPreset(L"p");
    TaskQueue queue(false);
    queue.AddTask(&preset, Wide(source));
    RunQueue(queue, 60);
    const Task& t = queue.TaskAt(0);
    EXPECT_EQ(t.state, kError);
    EXPECT_EQ(t.errorCode, c.code) << Narrow(t.statusText);
    EXPECT_NE(t.errorDetail, 0u);
    EXPECT_EQ(queue.ProxyProcessId(), 0u);
    EXPECT_FALSE(fs::exists(TempFolderOf(source)));
  }
}

}  // namespace
}  // namespace n_pov::n_test
