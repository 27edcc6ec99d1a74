// Drives that can hold no temporary folder or no hard link (exFAT cards, read-only media,
// shares whose rules refuse them): the task works in the user's temporary folder, the proxy
// reads the source in place, and the results are renamed or copied into place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "engine/temp_folder.h"
#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

bool MountedAt(const fs::path& point) {
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  const std::string field = " " + point.string() + " ";
  while (std::getline(table, line)) {
    if (line.find(field) != std::string::npos) return true;
  }
  return false;
}

bool WaitForMount(const fs::path& point, bool mounted) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (MountedAt(point) != mounted) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// A small exFAT image on a loop device, mounted through FUSE (as a camera card would be):
// no owners, no hard links. Unmounted and detached whatever the test did.
class t_ExfatCard {
 public:
  t_ExfatCard() {
    if (geteuid() != 0) {
      why_ = "mounting an exFAT image needs root";
      return;
    }
    if (access("/dev/fuse", F_OK) != 0) {
      why_ = "no /dev/fuse";
      return;
    }
    if (Shell("command -v mkfs.exfat && command -v mount.exfat-fuse && command -v losetup") != 0) {
      why_ = "mkfs.exfat, mount.exfat-fuse or losetup is missing (exfatprogs, exfat-fuse)";
      return;
    }
    const fs::path image = scratch_.Path() / "card.img";
    point_ = scratch_.Path() / "card";
    fs::create_directories(point_);
    std::string out;
    if (Shell("truncate -s 32M " + Quote(image) + " && mkfs.exfat " + Quote(image) + " 2>&1",
              &out) != 0) {
      why_ = "mkfs.exfat failed: " + out;
      return;
    }
    // The FUSE driver wants a block device when run as root.
    if (Shell("losetup -f --show " + Quote(image) + " 2>&1", &out) != 0) {
      why_ = "no loop device: " + out;
      return;
    }
    device_ = out.substr(0, out.find('\n'));
    if (Shell("mount.exfat-fuse " + Quote(device_) + " " + Quote(point_) + " 2>&1", &out) != 0) {
      why_ = "mount.exfat-fuse failed: " + out;
      return;
    }
    mounted_ = true;
    if (!WaitForMount(point_, true)) why_ = "the exFAT mount did not show up";
  }

  ~t_ExfatCard() {
    if (mounted_ && Shell("umount " + Quote(point_) + " 2>&1") != 0) {
      Shell("umount -l " + Quote(point_) + " 2>&1");
    }
    if (mounted_) WaitForMount(point_, false);
    if (!device_.empty()) Shell("losetup -d " + Quote(device_) + " 2>&1");
  }

  t_ExfatCard(const t_ExfatCard&) = delete;
  t_ExfatCard& operator=(const t_ExfatCard&) = delete;

  const std::string& WhyNot() const { return why_; }  // empty when mounted
  const fs::path& Path() const { return point_; }

 private:
  t_ScratchFolder scratch_;
  fs::path point_;
  std::string device_;
  bool mounted_ = false;
  std::string why_;
};

// TMPDIR for the engine while it lives; the scratch folders the tests made before stay where
// they are.
class t_UserTemp {
 public:
  explicit t_UserTemp(const fs::path& folder) : folder_(folder) {
    const char* old = std::getenv("TMPDIR");
    had_ = old != nullptr;
    if (had_) old_ = old;
    fs::create_directories(folder);
    setenv("TMPDIR", folder.c_str(), 1);
  }
  ~t_UserTemp() {
    if (had_) {
      setenv("TMPDIR", old_.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  t_UserTemp(const t_UserTemp&) = delete;
  t_UserTemp& operator=(const t_UserTemp&) = delete;

  std::wstring TempFolder() const { return Wide(folder_ / "TEMP Kivo Encoder") + L"/"; }

 private:
  fs::path folder_;
  std::string old_;
  bool had_ = false;
};

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DrivesWithoutLinks, AnExfatCardEncodesInTheUsersTempFolderAndKeepsItsOlderResults) {
  t_ExfatCard card;
  if (!card.WhyNot().empty()) GTEST_SKIP() << card.WhyNot();
  t_SourceSpec spec;
  spec.seconds = 0.4;  // 10 frames
  const fs::path source = card.Path() / "clip.avi";
  MakeAvi(source, spec);
  const std::string sourceBytes = FileBytes(source);
  std::ofstream(card.Path() / "clip_mp4.mp4", std::ios::binary) << "older result";
  Preset mp4 = FastPreset(L"mp4");
  Preset raw = FastPreset(L"raw");
  raw.muxerTool = kNoMuxer;

  // A script cannot have its link beside it either: it is read in place, and its clean-up
  // leaves it alone (whether AviSynth can open it here or not).
  const fs::path script = card.Path() / "title.avs";
  std::ofstream(script, std::ios::binary) << "ColorBars()\n";

  t_ScratchFolder home;
  t_UserTemp temp(home.Path() / "tmp");
  TaskQueue queue(true);
  queue.AddTask(&mp4, Wide(source));
  queue.AddTask(&raw, Wide(source));
  queue.AddTask(&mp4, Wide(script));
  RunQueue(queue, 120);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(queue.TaskAt(i).state, kDone) << Narrow(queue.TaskAt(i).statusText);
  }
  EXPECT_EQ(FileBytes(script), "ColorBars()\n");
  const std::wstring scriptLog = ReadUtf16Log(card.Path() / "title_mp4.log.txt");
  EXPECT_NE(scriptLog.find(L"no hard link to the source can be made (error #"), std::wstring::npos)
      << Narrow(scriptLog);
  fs::remove(card.Path() / "title_mp4.log.txt");
  fs::remove(card.Path() / "title_mp4.mp4");
  fs::remove(script);

  const auto streams = ProbeStreams(card.Path() / "clip_mp4.mp4");
  ASSERT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(CountType(streams, "audio"), 1);
  for (const t_StreamFacts& s : streams) {
    if (s.at("codec_type") == "video") {
      EXPECT_EQ(s.at("nb_read_frames"), "10");
    }
  }
  const auto rawVideo = ProbeStreams(card.Path() / "clip_raw.0.264");
  ASSERT_EQ(CountType(rawVideo, "video"), 1);
  EXPECT_EQ(rawVideo[0].at("nb_read_frames"), "10");
  EXPECT_EQ(CountType(ProbeStreams(card.Path() / "clip_raw.0.aac"), "audio"), 1);

  // Nothing of the run on the card but results and logs, the source as it was, and the
  // temporary folder gone from the user's one.
  EXPECT_EQ(Names(card.Path()),
            (std::vector<std::string>{"clip.avi", "clip_mp4.log.txt", "clip_mp4.mp4",
                                      "clip_raw.0.264", "clip_raw.0.aac", "clip_raw.log.txt"}));
  EXPECT_EQ(FileBytes(source), sourceBytes);
  EXPECT_EQ(Names(home.Path() / "tmp"), std::vector<std::string>());

  const std::wstring log = ReadUtf16Log(card.Path() / "clip_mp4.log.txt");
  EXPECT_NE(log.find(L"no hard link to the source can be made (error #"), std::wstring::npos)
      << Narrow(log);
  EXPECT_NE(log.find(L"using \"" + temp.TempFolder() + L"\" as temp folder\r\n"),
            std::wstring::npos)
      << Narrow(log);
  EXPECT_NE(log.find(L"output file " + Wide(card.Path() / "clip_mp4.mp4") +
                     L" already exists\r\nexisting output file successfully deleted\r\n"),
            std::wstring::npos)
      << Narrow(log);
}

// Every name the temporary folder could take at the top of the drive is someone's file: no
// folder can be made there. With the user's temporary folder on another drive the source is
// read in place and the result copied; on the same drive both are linked and renamed.
TEST(DrivesWithoutLinks, ADriveThatCanHoldNoTempFolderUsesTheUsersOne) {
  for (const bool sameDrive : {false, true}) {
    SCOPED_TRACE(sameDrive ? "user's temporary folder on the same drive" : "on another drive");
    t_MountedFolder folder;
    if (!folder.Mounted()) GTEST_SKIP() << "needs a file system of its own (tmpfs mounts)";
    t_SourceSpec spec;
    spec.seconds = 0.4;
    fs::create_directories(folder.Path() / "in");
    const fs::path source = folder.Path() / "in" / "clip.avi";
    MakeAvi(source, spec);
    const fs::path base = TempFolderOf(source).parent_path();
    for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
      std::ofstream(n == 1 ? base : fs::path(base.string() + " " + std::to_string(n))) << "mine";
    }

    t_ScratchFolder elsewhere;
    t_UserTemp temp(sameDrive ? folder.Path() / "tmp" : elsewhere.Path() / "tmp");
    Preset preset = FastPreset(L"p");
    TaskQueue queue(true);
    queue.AddTask(&preset, Wide(source));
    RunQueue(queue, 90);
    ASSERT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
    const auto streams = ProbeStreams(folder.Path() / "in" / "clip_p.mp4");
    ASSERT_EQ(CountType(streams, "video"), 1);
    EXPECT_EQ(CountType(streams, "audio"), 1);
    EXPECT_EQ(FileBytes(base), "mine");
    EXPECT_EQ(Names(folder.Path() / "in"),
              (std::vector<std::string>{"clip.avi", "clip_p.log.txt", "clip_p.mp4"}));

    const std::wstring log = ReadUtf16Log(folder.Path() / "in" / "clip_p.log.txt");
    EXPECT_NE(log.find(L"no temp folder can be made there (error #"), std::wstring::npos)
        << Narrow(log);
    EXPECT_NE(log.find(L"using \"" + temp.TempFolder() + L"\" as temp folder\r\n"),
              std::wstring::npos)
        << Narrow(log);
    EXPECT_EQ(log.find(L"no hard link to the source can be made") == std::wstring::npos, sameDrive)
        << Narrow(log);
  }
}

// A read-only medium (a DVD's files, say): its results could never be placed beside the
// source, so the task fails before any work, writes nothing on the medium and leaves no
// folder in the user's temporary folder either.
TEST(DrivesWithoutLinks, AReadOnlyMediumFailsBeforeAnyWorkAndIsLeftAsItWas) {
  t_MountedFolder folder("size=16m");
  if (!folder.Mounted()) GTEST_SKIP() << "needs a file system of its own (tmpfs mounts)";
  t_SourceSpec spec;
  spec.seconds = 0.2;
  const fs::path source = folder.Path() / "clip.avi";
  MakeAvi(source, spec);
  std::ofstream(folder.Path() / "clip_p.mp4", std::ios::binary) << "older result";
  ASSERT_TRUE(folder.MakeReadOnly());

  t_ScratchFolder elsewhere;
  t_UserTemp temp(elsewhere.Path() / "tmp");
  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue, 90);
  const Task& t = queue.TaskAt(0);
  EXPECT_EQ(t.state, kError);
  EXPECT_EQ(t.errorCode, 30u) << Narrow(t.statusText);
  EXPECT_EQ(t.errorDetail, static_cast<std::uint32_t>(EROFS));
  EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"clip.avi", "clip_p.mp4"}));
  EXPECT_EQ(FileBytes(folder.Path() / "clip_p.mp4"), "older result");
  EXPECT_EQ(Names(elsewhere.Path() / "tmp"), std::vector<std::string>());
}

}  // namespace
}  // namespace n_pov::n_test
