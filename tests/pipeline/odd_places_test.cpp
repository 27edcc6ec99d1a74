// Sources and results in awkward places: names whose bytes are not UTF-8, folders the
// program may not write to, names too long for the file system, a log that cannot be
// written, and what probe says about a source no encode would take.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

struct t_Result {
  int status;
  std::string out;
};

class OddPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = folder_.Path() / "test.config.xml";
    std::ofstream(config_) << kFastConsoleConfig;
  }

  // `prefix` runs the program under another command (setpriv, say).
  t_Result Run(const std::string& arguments, const std::string& prefix = "") {
    t_Result result;
    result.status =
        Shell(prefix + Quote(KIVO_ENCODER) + " " + Quote(config_) + " " + arguments + " 2>&1",
              &result.out);
    return result;
  }

  t_MountedFolder folder_;
  fs::path config_;
};

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(OddPlaces, ANameThatIsNotUtf8KeepsItsBytes) {
  const fs::path in = folder_.Path() / "in \xFF";
  fs::create_directories(in);
  const fs::path source = in / "clip\xFE\x80.avi";
  MakeAvi(source, t_SourceSpec());

  const t_Result run = Run("--log " + Quote(source));
  ASSERT_EQ(run.status, 0) << run.out;
  // The result and the log are named with the source's own bytes.
  const fs::path result = in / "clip\xFE\x80_fast.mp4";
  EXPECT_NE(run.out.find("1 done, 0 failed"), std::string::npos) << run.out;
  EXPECT_TRUE(Contains(run.out, "): " + result.string() + "\n")) << run.out;
  const auto streams = ProbeStreams(result);
  ASSERT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(CountType(streams, "audio"), 1);
  const std::wstring log = ReadUtf16Log(in / "clip\xFE\x80_fast.log.txt");
  EXPECT_TRUE(log.find(L"using \"" + Wide(folder_.Path()) +
                       L"/in \uFFFD/clip\uFFFD\uFFFD.avi\" "
                       L"source file\r\n") != std::wstring::npos)
      << Narrow(log);

  // Found by walking its folder too. JSON stays valid UTF-8: the odd bytes show as U+FFFD.
  const t_Result dry = Run("--dry-run --json " + Quote(in));
  ASSERT_EQ(dry.status, 0) << dry.out;
  EXPECT_TRUE(Contains(dry.out, "/in \xEF\xBF\xBD/clip\xEF\xBF\xBD\xEF\xBF\xBD.avi\"")) << dry.out;
}

TEST_F(OddPlaces, AResultNameTooLongFailsBeforeEncoding) {
  Preset preset = FastPreset(L"fast");
  preset.suffix = L"_fast";
  // A source name of 251 bytes makes a result name of 256; one of 250 makes 255, which fits,
  // but its log's name (259) does not.
  const struct {
    std::size_t stem;
    bool log;
    bool fits;
  } cases[] = {{247, false, false}, {246, true, false}, {246, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stem) + (c.log ? " with a log" : ""));
    const std::string stem(c.stem, 'n');
    const fs::path source = folder_.Path() / (stem + ".avi");
    if (!fs::exists(source)) MakeAvi(source, t_SourceSpec());
    TaskQueue queue(c.log);
    queue.AddTask(&preset, Wide(source));
    const t_RunRecord record = RunQueue(queue, 120);
    const Task& t = queue.TaskAt(0);
    if (c.fits) {
      EXPECT_EQ(t.state, kDone) << Narrow(t.statusText);
      EXPECT_EQ(CountType(ProbeStreams(folder_.Path() / (stem + "_fast.mp4")), "video"), 1);
      continue;
    }
    EXPECT_EQ(t.state, kError);
    EXPECT_EQ(t.errorCode, kErrorOutputNameTooLong) << Narrow(t.statusText);
    EXPECT_EQ(t.errorDetail, static_cast<std::uint32_t>(ENAMETOOLONG));
    for (const std::wstring& status : record.statusTexts) {
      EXPECT_EQ(status.find(L"Encoding"), std::wstring::npos) << Narrow(status);
    }
  }
}

TEST_F(OddPlaces, AFolderThatCannotTakeResultsFailsBeforeEncoding) {
  // Root may write anywhere; the program runs as nobody, for whom the source's folder is
  // read-only while the file system's root (where the temporary folder goes) is not.
  if (!folder_.Mounted()) GTEST_SKIP() << "needs a mount of its own";
  const fs::path in = folder_.Path() / "in";
  fs::create_directories(in);
  const fs::path source = in / "clip.avi";
  MakeAvi(source, t_SourceSpec());
  fs::permissions(folder_.Path(), fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(in, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups -- ";
  const t_Result run = Run("--log " + Quote(source), nobody);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(
      Contains(run.out, "failed: result folder is not writable ( " + std::to_string(EACCES) + " )"))
      << run.out;
  EXPECT_FALSE(Contains(run.out, "Encoding")) << run.out;
  // The log could not be made either: said at once and in the summary.
  EXPECT_TRUE(Contains(run.out, "kivo-encoder: warning: cannot write the log " +
                                    (in / "clip_fast.log.txt").string() + ": Permission denied\n"))
      << run.out;
  EXPECT_TRUE(Contains(run.out, "(log not written: Permission denied)\n")) << run.out;
}

TEST_F(OddPlaces, ALogThatCannotBeWrittenIsReported) {
  if (!folder_.Mounted()) GTEST_SKIP() << "needs a mount of its own";
  const fs::path source = folder_.Path() / "clip.avi";
  MakeAvi(source, t_SourceSpec());
  // The log's name shows a device whose every write fails as a full disk does.
  const fs::path log = folder_.Path() / "clip_fast.log.txt";
  std::ofstream(log).close();
  ASSERT_TRUE(folder_.BindInside("/dev/full", log));

  const t_Result run = Run("--log " + Quote(source));
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string warning =
      "kivo-encoder: warning: cannot write the log " + log.string() + ": No space left on device\n";
  EXPECT_TRUE(Contains(run.out, warning)) << run.out;
  EXPECT_EQ(run.out.find(warning), run.out.rfind(warning)) << run.out;  // said once
  EXPECT_TRUE(Contains(run.out, "[1] " + source.string() +
                                    " (fast): " + (folder_.Path() / "clip_fast.mp4").string() +
                                    " (log not written: No space left on device)\n"))
      << run.out;
  EXPECT_EQ(CountType(ProbeStreams(folder_.Path() / "clip_fast.mp4"), "video"), 1);

  // An ordinary run says nothing of the kind.
  const t_Result quiet = Run("--no-log " + Quote(source));
  EXPECT_EQ(quiet.status, 0) << quiet.out;
  EXPECT_FALSE(Contains(quiet.out, "log")) << quiet.out;
}

TEST_F(OddPlaces, ASourceDeeperThanPathMaxEncodes) {
  // The file system goes with its mount; a scratch folder's clean-up could not remove it.
  if (!folder_.Mounted()) GTEST_SKIP() << "needs a mount of its own";
  // Folders nested until the path passes PATH_MAX (4096 bytes): made, filled and read back
  // one step at a time, as no single call takes the whole path.
  const std::string step(200, 'd');
  std::string chain = "cd " + Quote(folder_.Path());
  fs::path deep = folder_.Path();
  while (deep.string().size() < 4400) {
    chain += " && mkdir -p " + step + " && cd -P " + step;
    deep /= step;
  }
  MakeAvi(folder_.Path() / "clip.avi", t_SourceSpec());
  std::string out;
  ASSERT_EQ(Shell(chain + " && mv " + Quote(folder_.Path() / "clip.avi") + " . 2>&1", &out), 0)
      << out;

  const t_Result run = Run("--log " + Quote(deep));
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_TRUE(Contains(run.out, "1 done, 0 failed")) << run.out;
  ASSERT_EQ(
      Shell(chain + " && cp clip_fast.mp4 clip_fast.log.txt " + Quote(folder_.Path()) + " 2>&1",
            &out),
      0)
      << out;
  EXPECT_EQ(CountType(ProbeStreams(folder_.Path() / "clip_fast.mp4"), "video"), 1);
  const std::wstring log = ReadUtf16Log(folder_.Path() / "clip_fast.log.txt");
  EXPECT_TRUE(log.find(L"using \"" + Wide(deep / "clip.avi") + L"\" source file") !=
              std::wstring::npos)
      << Narrow(log).substr(0, 600);
}

TEST_F(OddPlaces, ProbeFailsForASourceNoEncodeWouldTake) {
  t_SourceSpec soundOnly;
  soundOnly.videoStreams = 0;
  MakeAvi(folder_.Path() / "sound.avi", soundOnly);
  t_Result probe;
  probe.status = Shell(
      Quote(KIVO_ENCODER) + " probe " + Quote(folder_.Path() / "sound.avi") + " 2>&1", &probe.out);
  EXPECT_EQ(probe.status, 1) << probe.out;
  EXPECT_TRUE(Contains(probe.out, "error: source file contains no suitable video streams\n"))
      << probe.out;
  EXPECT_TRUE(Contains(probe.out, "\tfile contains no video streams;\n")) << probe.out;

  MakeAvi(folder_.Path() / "clip.avi", t_SourceSpec());
  const int fine = Shell(Quote(KIVO_ENCODER) + " probe --json " +
                         Quote(folder_.Path() / "clip.avi") + " >/dev/null 2>&1");
  EXPECT_EQ(fine, 0);
}

}  // namespace
}  // namespace n_pov::n_test
