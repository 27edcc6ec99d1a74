// kivo-encoder as users run it: folders and presets, the dry run against a real run, probe,
// usage errors, Ctrl+C, and tools beside the program that fail on purpose.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "pipeline_support.h"
#include "tools/tool_archive.h"

// Handed to posix_spawn below so the encoder started without a shell gets the same environment as
// the test process.
extern char** environ;

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

// Five presets, of which only "fast" and "small" have on="1". A run without --preset therefore
// encodes those two, in this order, for each source. "small" scales to at most 128x96, makes two
// x265 passes and has container "none", so its video and audio stay as separate ".0.hevc" and
// ".0.aac" files. "slow" uses x264's slower preset, which gives the interrupt test time to catch
// x264 running. logging="1" makes every task write a log unless --no-log is given.
const char kConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="1"><presets>)"
    R"(<preset name="fast" suffix="_fast" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="off" suffix="_off" on="0"><hint quality="1" compression="1" speed="1" streaming="0"/>)"
    R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0" max_width="0")"
    R"( max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(<preset name="small" suffix="_small" on="1"><hint quality="1" compression="1" speed="9" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x265" bit_depth="8" pass_count="2" base_bitrate="300" max_bitrate="0")"
    R"( max_width="128" max_height="96" resize_method="bicubic" cmd="--preset ultrafast"/>)"
    R"(<muxing container="none"/></preset>)"
    R"(<preset name="slow" suffix="_slow" on="0"><hint quality="1" compression="1" speed="1" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset slower"/></preset>)"
    R"(<preset name="h265" suffix="_h265" on="0"><hint quality="1" compression="1" speed="1" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x265" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(</presets></kivo_encoder>)";

// The exit status Shell reports, and everything the program wrote to stdout and stderr together.
struct t_Result {
  int status;
  std::string out;
};

class Cli : public ::testing::Test {
 protected:
  // Each test gets its own mounted folder, so the configuration and every output are written
  // afresh there.
  void SetUp() override {
    config_ = folder_.Path() / "test.config.xml";
    std::ofstream(config_) << kConfig;
  }

  // Arguments reach the shell as they are, so callers must Quote every path. stderr is folded into
  // stdout so usage messages can be searched in out. program defaults to the built encoder; one
  // test passes a copy of it instead.
  t_Result Run(const std::string& arguments, const fs::path& program = KIVO_ENCODER) {
    t_Result result;
    result.status = Shell(Quote(program) + " " + arguments + " 2>&1", &result.out);
    return result;
  }
  std::string Config() const { return Quote(config_); }

  t_MountedFolder folder_;
  fs::path config_;
};

// Two sources, one in a subfolder with an upper-case extension, times the two presets that are on
// gives four tasks. notes.txt must be skipped without being counted.
TEST_F(Cli, EncodesFoldersOncePerPresetInPresetOrder) {
  fs::create_directories(folder_.Path() / "in" / "sub");
  t_SourceSpec spec;
  MakeAvi(folder_.Path() / "in" / "a.avi", spec);
  MakeAvi(folder_.Path() / "in" / "sub" / "b.AVI", spec);
  std::ofstream(folder_.Path() / "in" / "notes.txt") << "not a source";

  // No command word is given, so encoding is what runs.
  const t_Result run = Run(Config() + " " + Quote(folder_.Path() / "in"));
  ASSERT_EQ(run.status, 0) << run.out;
  const fs::path in = folder_.Path() / "in";
  const std::string expected =
      "summary:\n"
      "  [1] " +
      (in / "a.avi").string() + " (fast): " + (in / "a_fast.mp4").string() +
      "\n"
      "  [2] " +
      (in / "a.avi").string() + " (small): " + (in / "a_small.0.hevc").string() +
      "\n"
      "  [3] " +
      (in / "sub" / "b.AVI").string() + " (fast): " + (in / "sub" / "b_fast.mp4").string() +
      "\n"
      "  [4] " +
      (in / "sub" / "b.AVI").string() + " (small): " + (in / "sub" / "b_small.0.hevc").string() +
      "\n"
      "4 done, 0 failed\n";
  // One search over the whole block checks the numbering, the ordering (by source, then by preset)
  // and the closing count together.
  EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[1/4] a.avi (fast) Encoding audio"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(in / "a_small.0.aac"));
  EXPECT_TRUE(fs::exists(in / "a_fast.log.txt"));  // the configuration's logging flag
  // The source is 160x120; "small" must shrink it to its 128x96 limit.
  const auto small = ProbeStreams(in / "sub" / "b_small.0.hevc");
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].at("width"), "128");
  EXPECT_EQ(small[0].at("height"), "96");

  // --preset picks by name (even one that is off), --no-log overrides the configuration.
  fs::remove(in / "a_fast.log.txt");
  // "off" has on="0", yet naming it still runs it, and --no-log wins over logging="1".
  const t_Result one = Run(Config() + " --preset off --no-log " + Quote(in / "a.avi"));
  ASSERT_EQ(one.status, 0) << one.out;
  EXPECT_NE(one.out.find("1 done, 0 failed"), std::string::npos) << one.out;
  EXPECT_TRUE(fs::exists(in / "a_off.mp4"));
  EXPECT_FALSE(fs::exists(in / "a_off.log.txt"));
}

// The arguments of every "arguments" key of a dry run's JSON, unescaped.
std::vector<std::string> JsonArguments(const std::string& json, const std::string& tool) {
  std::vector<std::string> found;
  const std::string key = "{\"tool\": \"" + tool + "\", \"arguments\": \"";
  for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1)) {
    std::string value;
    for (std::size_t i = at + key.size(); i < json.size() && json[i] != '"'; ++i) {
      if (json[i] == '\\') ++i;
      value += json[i];
    }
    found.push_back(value);
  }
  return found;
}

// The folder name holds double quotes, so launch arguments in the JSON and in the log must carry
// them escaped and still match after unescaping.
TEST_F(Cli, DryRunListsExactlyTheLaunchesOfARealRun) {
  // A double quote in the folder name travels in the proxy's request and the log.
  const fs::path in = folder_.Path() / "my \"clips\"";
  fs::create_directories(in);
  t_SourceSpec spec;
  spec.audioStreams = 2;
  MakeAvi(in / "clip.avi", spec);
  const t_Result dry =
      Run("encode " + Config() + " --dry-run --json --preset small --preset fast " +
          Quote(in / "clip.avi"));
  ASSERT_EQ(dry.status, 0) << dry.out;
  EXPECT_FALSE(fs::exists(in / "clip_fast.mp4"));
  // A dry run must create neither the result nor the task's temporary folder.
  EXPECT_FALSE(fs::exists(TempFolderOf(in / "clip.avi")));
  // rfind from position 0 only tests that the output starts with the JSON array.
  EXPECT_EQ(dry.out.rfind("[{\"source\": ", 0), 0u) << dry.out;
  EXPECT_NE(dry.out.find(
                "\"preset\": \"fast\", \"error\": null, \"videoSettings\": {\"outputWidth\": 160, "
                "\"outputHeight\": 120, \"bitDepth\": 8, \"colorSpace\": 1, \"subsampling\": 2, "
                "\"standard\": 0, \"inputRange\": 0, \"outputRange\": 0, \"resizeMethod\": 6, "
                "\"bitrate\": 0}"),
            std::string::npos)
      << dry.out;
  // The "small" task must report the scaled 128x96 size.
  EXPECT_NE(dry.out.find("\"outputWidth\": 128, \"outputHeight\": 96"), std::string::npos);
  // Per task: the probe, one per audio stream, one per pass (fast 1, small 2).
  EXPECT_EQ(JsonArguments(dry.out, "zizivav").size(), (1u + 2 + 1) + (1 + 2 + 2));

  const t_Result real =
      Run("encode " + Config() + " --log --preset small --preset fast " + Quote(in / "clip.avi"));
  ASSERT_EQ(real.status, 0) << real.out;
  std::vector<std::string> logged;
  // Each regex match yields the tool's file name after the last slash and its argument string, in
  // the same "tool arguments" form as planned.
  for (const char* log : {"clip_fast.log.txt", "clip_small.log.txt"}) {
    const std::string text = Narrow(ReadUtf16Log(in / log));
    const std::regex launching("launching \"[^\"]*/([^/\"]+)\" with \"(.*)\" arguments\r\n");
    for (std::sregex_iterator it(text.begin(), text.end(), launching), end; it != end; ++it) {
      logged.push_back((*it)[1].str() + " " + (*it)[2].str());
    }
  }
  std::vector<std::string> planned;
  // zizivav is not part of the plan, so equality also needs the logs to show no zizivav launch in
  // this form.
  for (const char* tool : {"neroAAC", "x264-8", "lsmash", "x265-8"}) {
    for (const std::string& arguments : JsonArguments(dry.out, tool)) {
      planned.push_back(std::string(tool) + " " + arguments);
    }
  }
  // Sorting lets the comparison ignore the order in which the two tasks ran their tools.
  std::sort(logged.begin(), logged.end());
  std::sort(planned.begin(), planned.end());
  EXPECT_EQ(logged, planned);
  // neroAAC twice per task (2 audio streams) for 4, x264 and lsmash once each for "fast", x265
  // twice for the two passes of "small": 4 + 1 + 1 + 2 = 8.
  EXPECT_EQ(planned.size(), 2u + 1 + 1 + 2 + 2u);
  EXPECT_EQ(CountType(ProbeStreams(in / "clip_fast.mp4"), "audio"), 2);
}

TEST_F(Cli, DryRunAndProbeReportSourceErrors) {
  std::ofstream(folder_.Path() / "script.avs") << "Version()\n";
  const t_Result dry = Run(Config() + " --dry-run --json " + Quote(folder_.Path() / "script.avs") +
                           " " + Quote(folder_.Path() / "missing.avi"));
  // Status 1 marks failed sources, as opposed to 2 for usage errors.
  EXPECT_EQ(dry.status, 1) << dry.out;
  EXPECT_NE(dry.out.find("\"error\": \"ZIZivav failed to retrieve media info ( "),
            std::string::npos)
      << dry.out;
  // A missing file fails before any plan, so it has no video settings and an empty launch list.
  EXPECT_NE(
      dry.out.find(
          "\"error\": \"source file does not exist\", \"videoSettings\": null, \"launches\": []"),
      std::string::npos)
      << dry.out;

  // frameCount 30 at 30 fps in the expected output below means the default source lasts one
  // second.
  t_SourceSpec spec;
  spec.videoStreams = 2;
  spec.rate = 30;
  MakeAvi(folder_.Path() / "two.avi", spec);
  const t_Result probe = Run("probe --json " + Quote(folder_.Path() / "two.avi"));
  ASSERT_EQ(probe.status, 0) << probe.out;
  EXPECT_NE(
      probe.out.find(
          "\"error\": null, \"video\": [{\"streamNumber\": 0, \"width\": 160, \"height\": 120, "
          "\"bitsPerSample\": 8, \"colorSpace\": 1, \"subsampling\": 2, \"fpsNumerator\": 30, "
          "\"fpsDenominator\": 1, \"frameCount\": 30, \"supported\": true}, {\"streamNumber\": 1,"),
      std::string::npos)
      << probe.out;
  const t_Result text = Run("probe " + Quote(folder_.Path() / "two.avi"));
  EXPECT_NE(
      text.out.find("\tfile contains 2 video stream(s):\n\t\tvideo stream #0, 160x120 pixels"),
      std::string::npos)
      << text.out;
  // A source that zizivav cannot read makes probe fail with 1, not 2.
  const t_Result failed = Run("probe " + Quote(folder_.Path() / "script.avs"));
  EXPECT_EQ(failed.status, 1) << failed.out;
}

TEST_F(Cli, UsageErrors) {
  // clip.avi exists so that only the arguments, and never a missing source, can cause the failure.
  MakeAvi(folder_.Path() / "clip.avi", t_SourceSpec());
  std::ofstream(folder_.Path() / "notes.txt") << "x";
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"encode " + Config(), "no source file or folder given"},
      {Config() + " --preset nonesuch " + Quote(folder_.Path() / "clip.avi"),
       "no preset named \"nonesuch\""},
      {Config() + " --json " + Quote(folder_.Path() / "clip.avi"), "--json goes with --dry-run"},
      {Config() + " --frobnicate " + Quote(folder_.Path() / "clip.avi"),
       "unknown option --frobnicate"},
      {Config() + " -j x " + Quote(folder_.Path() / "clip.avi"),
       "--jobs takes a number from 0 to 32"},
      {Config() + " --jobs=33 " + Quote(folder_.Path() / "clip.avi"),
       "--jobs takes a number from 0 to 32"},
      {Config() + " -j-1 " + Quote(folder_.Path() / "clip.avi"),
       "--jobs takes a number from 0 to 32"},
      {Config() + " " + Quote(folder_.Path() / "clip.avi") + " --jobs", "--jobs needs a number"},
      {Config() + " " + Quote(folder_.Path() / "notes.txt"),
       "notes.txt: not a folder, nor a source file (see kivo-encoder encode --help)\n"},
      {Config() + " " + Quote(folder_.Path() / "notes.txt"),
       "nothing to encode: no source file found"},
      {"probe", "name one source file"},
      {"probe " + Quote(folder_.Path() / "notes.txt"), "name one source file"},
      {"encdoe", "unknown command"},
  };
  for (const auto& c : cases) {
    const t_Result run = Run(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.out;
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
}

// SIGINT and SIGTERM must both end the program with status 130 after killing its tools, deleting
// the temporary folder, leaving no result and logging the cleanup.
TEST_F(Cli, InterruptAbortsThroughTheCleanUp) {
  t_SourceSpec spec{320, 240, 10};
  const fs::path source = folder_.Path() / "clip.avi";
  MakeAvi(source, spec);
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const std::string program = KIVO_ENCODER;
    const std::string config = config_.string();
    const std::string path = source.string();
    const std::string out = (folder_.Path() / "out.txt").string();
    std::vector<char*> argv = {
        const_cast<char*>(program.c_str()), const_cast<char*>(config.c_str()),
        const_cast<char*>("--preset"),      const_cast<char*>("slow"),
        const_cast<char*>(path.c_str()),    nullptr};
    // stdout goes to out.txt so the summary can be read after the program exits.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn is used without a shell, so pid is the encoder itself and kill reaches it
    // directly.
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    std::vector<std::uint32_t> tools;
    // Polls every 20 ms, for up to 60 s, until a child's command starts with "x264". tools keeps
    // the last list of children, and each of them must be gone once the program has exited.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      tools = ChildrenOf(pid);
      bool encoding = false;
      for (std::uint32_t child : tools) encoding |= CommandOf(child).rfind("x264", 0) == 0;
      if (encoding) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // If the deadline passes, the signal is still sent as long as any child was seen.
    ASSERT_FALSE(tools.empty());
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    for (std::uint32_t tool : tools) {
      EXPECT_FALSE(ProcessAlive(tool)) << tool << " " << CommandOf(tool);
    }
    EXPECT_FALSE(fs::exists(TempFolderOf(source)));
    EXPECT_FALSE(fs::exists(folder_.Path() / "clip_slow.mp4"));
    const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_slow.log.txt");
    // The two lines come to 23 + 19 = 42 characters with their CRLFs, so the log must end with
    // exactly them.
    EXPECT_EQ(log.substr(log.size() - 42), L"performing cleanup...\r\ndone with cleanup\r\n");
    std::ifstream summary(out);
    const std::string text((std::istreambuf_iterator<char>(summary)), {});
    EXPECT_NE(text.find("(slow): aborted"), std::string::npos) << text;
  }
}

// Tools beside the program take precedence over the archive's: tools that fail on purpose
// reach every launch and exit-code error of the encoders and the muxer.
TEST_F(Cli, FailingToolsBesideTheProgram) {
  const fs::path bin = folder_.Path() / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "kivo-encoder";
  // A copy in its own bin folder lets tools placed beside it stand in for the archive's tools.
  fs::copy_file(KIVO_ENCODER, program);
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(folder_.Path() / "clip.avi", spec);

  // code only labels each case in the trace. tool is an index into kToolNames.
  struct t_Case {
    std::size_t tool;
    bool launchable;
    const char* preset;
    std::uint32_t code;
    const char* message;
  };
  const t_Case cases[] = {
      {kToolX264_8, false, "fast", 14, "failed to launch x264"},
      {kToolX264_8, true, "fast", 15, "x264 returned an error"},
      {kToolX265_8, false, "h265", 16, "failed to launch x265"},
      {kToolX265_8, true, "h265", 17, "x265 returned an error"},
      {kToolAudioEncoder, false, "fast", 18, "failed to launch NeroAAC"},
      {kToolAudioEncoder, true, "fast", 19, "NeroAAC returned an error"},
      {kToolMuxer, false, "fast", 20, "failed to launch l-smash"},
      {kToolMuxer, true, "fast", 21, "l-smash returned an error"},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.code);
    const fs::path tool = bin / Narrow(kToolNames[c.tool]);
    if (c.launchable) {
      // Reads its input to the end (so the proxy finishes cleanly), then fails.
      std::ofstream(tool) << "#!/bin/sh\ncat >/dev/null\nexit 3\n";
      fs::permissions(tool, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    } else {
      fs::create_directories(tool);  // a folder of that name counts as present and cannot run
    }
    const t_Result run =
        Run(Config() + " --preset " + c.preset + " " + Quote(folder_.Path() / "clip.avi"), program);
    // Removed before the next case, so each run has exactly one failing tool.
    fs::remove_all(tool);
    EXPECT_EQ(run.status, 1) << run.out;
    // An unlaunchable tool's error number is not fixed, so only the opening " ( " is matched.
    const std::string status = std::string(c.message) + (c.launchable ? " ( 3 )" : " ( ");
    EXPECT_NE(run.out.find("(" + std::string(c.preset) + "): failed: " + status), std::string::npos)
        << run.out;
    const std::string log =
        Narrow(ReadUtf16Log(folder_.Path() / ("clip_" + std::string(c.preset) + ".log.txt")));
    EXPECT_NE(log.find("task failed: " + std::string(c.message) + ", error #"), std::string::npos)
        << log;
    // The launch line must name the path in bin, which shows that the tool beside the program was
    // used.
    EXPECT_NE(log.find("launching \"" + tool.string() + "\" with \""), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(TempFolderOf(folder_.Path() / "clip.avi")));
  }
}

}  // namespace
}  // namespace n_pov::n_test
