// Situations that used to lose work or data: a source reached through links or named inside
// the program's temporary folder, a proxy that warns without end while no log reads it, a log
// name that is a link, and a source folder that is a bind mount.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/temp_folder.h"
#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

// An AVI whose every MP3 frame has its side information overwritten: FFmpeg's decoder
// writes two warning lines per frame, about 4 KB for each second of sound.
void MakeDamagedMp3Avi(const fs::path& path, int seconds) {
  std::string out;
  ASSERT_EQ(
      Shell("ffmpeg -nostdin -v error -y -f lavfi -i color=gray:size=32x32:rate=1:duration=" +
                std::to_string(seconds) +
                " -f lavfi -i sine=frequency=440:sample_rate=22050:duration=" +
                std::to_string(seconds) +
                " -c:v rawvideo -pix_fmt yuv420p -c:a libmp3lame -b:a 32k " + Quote(path) + " 2>&1",
            &out),
      0)
      << out;
  std::string bytes = FileBytes(path);
  // The chunks of the "movi" list: "01wb" holds one MP3 frame; its first four bytes are the
  // frame header, the next twenty the side information.
  auto u32 = [&bytes](std::size_t at) {
    std::uint32_t value;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
  };
  int damaged = 0;
  std::function<void(std::size_t, std::size_t)> walk = [&](std::size_t at, std::size_t end) {
    while (at + 8 <= end) {
      const std::string id = bytes.substr(at, 4);
      const std::uint32_t size = u32(at + 4);
      if (id == "LIST") {
        walk(at + 12, std::min<std::size_t>(end, at + 8 + size));
      } else if (id == "01wb" && size > 24) {
        std::memset(&bytes[at + 12], 0xFF, 20);
        ++damaged;
      }
      at += 8 + size + (size & 1);
    }
  };
  walk(12, bytes.size());
  ASSERT_GT(damaged, seconds * 30);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(DataSafety, AProxyThatWarnsWithoutEndDoesNotStopTheQueueWithoutALog) {
  t_MountedFolder folder;
  const fs::path source = folder.Path() / "damaged.avi";
  MakeDamagedMp3Avi(source, 300);  // far more warnings than a pipe holds
  Preset preset = FastPreset(L"p");
  {
    TaskQueue probe(false);
    probe.SetProbeOnly(true);
    probe.AddTask(&preset, Wide(source));
    RunQueue(probe, 90);
    EXPECT_TRUE(probe.LastPlan().probed) << Narrow(probe.TaskAt(0).statusText);
  }
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue, 120);
  const Task& t = queue.TaskAt(0);
  EXPECT_EQ(t.state, kDone) << Narrow(t.statusText);
  EXPECT_FALSE(fs::exists(TempFolderOf(source)));
}

TEST(DataSafety, ASourceInsideATemporaryFolderIsRefusedByAnyPath) {
  t_MountedFolder folder;
  const fs::path in = folder.Path() / "in";
  const fs::path temp = TempFolderOf(in / "x.avi");
  const fs::path sibling = temp.parent_path().string() + " 3";
  fs::create_directories(in / "sub");
  fs::create_directories(temp);
  fs::create_directories(sibling);
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(temp / "precious.avi", spec);
  MakeAvi(sibling / "also.avi", spec);
  fs::create_directory_symlink(temp, in / "linked folder");
  fs::create_symlink(temp / "precious.avi", in / "alias.avi");
  const std::string precious = FileBytes(temp / "precious.avi");

  const fs::path paths[] = {
      in / "linked folder" / "precious.avi",                        // through a linked folder
      in / "sub" / ".." / fs::relative(temp, in) / "precious.avi",  // with ".."
      in / "alias.avi",                                             // a link to the file
      sibling / "also.avi",                                         // a sibling's folder
  };
  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  for (const fs::path& path : paths) queue.AddTask(&preset, Wide(path));
  RunQueue(queue, 60);
  for (int i = 0; i < queue.TaskCount(); ++i) {
    const Task& t = queue.TaskAt(i);
    EXPECT_EQ(t.state, kError) << Narrow(t.sourcePath);
    EXPECT_EQ(t.errorCode, 2u) << Narrow(t.sourcePath);
  }
  EXPECT_EQ(FileBytes(temp / "precious.avi"), precious);
  EXPECT_TRUE(fs::exists(sibling / "also.avi"));
}

TEST(DataSafety, ARelativeLinkToASourceIsFollowed) {
  t_MountedFolder folder;
  fs::create_directories(folder.Path() / "clips");
  fs::create_directories(folder.Path() / "in");
  t_SourceSpec spec;
  spec.seconds = 0.4;
  MakeAvi(folder.Path() / "clips" / "a.avi", spec);
  fs::create_symlink(fs::path("..") / "clips" / "a.avi", folder.Path() / "in" / "link.avi");

  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(folder.Path() / "in" / "link.avi"));
  RunQueue(queue, 60);
  const Task& t = queue.TaskAt(0);
  ASSERT_EQ(t.state, kDone) << Narrow(t.statusText);
  const auto streams = ProbeStreams(folder.Path() / "in" / "link_p.mp4");
  EXPECT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(CountType(streams, "audio"), 1);
  EXPECT_TRUE(fs::is_symlink(folder.Path() / "in" / "link.avi"));
}

TEST(DataSafety, ALogNameThatIsALinkIsReplacedNotWrittenThrough) {
  t_MountedFolder folder;
  fs::create_directories(folder.Path() / "in");
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(folder.Path() / "in" / "a.avi", spec);
  std::ofstream(folder.Path() / "elsewhere.txt") << "someone else's file";
  fs::create_symlink(folder.Path() / "elsewhere.txt", folder.Path() / "in" / "a_p.log.txt");

  Preset preset = FastPreset(L"p");
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(folder.Path() / "in" / "a.avi"));
  RunQueue(queue, 60);
  EXPECT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_EQ(FileBytes(folder.Path() / "elsewhere.txt"), "someone else's file");
  EXPECT_FALSE(fs::is_symlink(folder.Path() / "in" / "a_p.log.txt"));
  EXPECT_NE(ReadUtf16Log(folder.Path() / "in" / "a_p.log.txt").find(L"task finished"),
            std::wstring::npos);
}

// A bind mount shares its file system's device number; hard links cannot cross it all the same.
TEST(DataSafety, ASourceOnABindMountInsideItsFileSystemEncodes) {
  t_MountedFolder folder;
  if (!folder.Mounted()) GTEST_SKIP() << "mounting is not allowed here";
  fs::create_directories(folder.Path() / "real");
  fs::create_directories(folder.Path() / "deep" / "bound");
  if (!folder.BindInside(folder.Path() / "real", folder.Path() / "deep" / "bound")) {
    GTEST_SKIP() << "bind mounts are not allowed here";
  }
  t_SourceSpec spec;
  spec.seconds = 0.2;
  MakeAvi(folder.Path() / "deep" / "bound" / "a.avi", spec);

  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(folder.Path() / "deep" / "bound" / "a.avi"));
  RunQueue(queue, 60);
  EXPECT_EQ(queue.TaskAt(0).state, kDone) << Narrow(queue.TaskAt(0).statusText);
  EXPECT_TRUE(fs::exists(folder.Path() / "real" / "a_p.mp4"));
  for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) {
    EXPECT_FALSE(IsTempFolderName(Wide(entry.path().filename()), false)) << entry.path();
  }
}

}  // namespace
}  // namespace n_pov::n_test
