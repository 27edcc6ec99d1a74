// A task places all its results or none: an older result of the same name outlives a task
// that cannot place every new file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

// Names in `folder` that placing uses for a moment and must never leave behind.
std::vector<std::string> HiddenLeftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(".kivo-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(AllOrNothing, ARawStreamTaskThatCannotPlaceItsSecondResultKeepsTheFirstOlderOne) {
  t_MountedFolder folder;
  t_SourceSpec spec;
  spec.seconds = 0.4;  // 10 frames
  const fs::path source = folder.Path() / "clip.avi";
  MakeAvi(source, spec);
  Preset preset = FastPreset(L"p");
  preset.muxerTool = kNoMuxer;
  const fs::path video = folder.Path() / "clip_p.0.264";
  const fs::path audio = folder.Path() / "clip_p.0.aac";
  std::ofstream(video, std::ios::binary) << "older video stream";
  // A folder in the audio result's place: no file can take that name.
  fs::create_directories(audio / "inside");

  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue, 90);
  const Task& failed = queue.TaskAt(0);
  ASSERT_EQ(failed.state, kError) << Narrow(failed.statusText);
  EXPECT_EQ(failed.errorCode, 11u) << Narrow(failed.statusText);
  EXPECT_NE(failed.errorDetail, 0u);
  EXPECT_TRUE(FileBytes(video) == "older video stream") << "the older video result was replaced";
  EXPECT_TRUE(fs::is_directory(audio / "inside"));
  EXPECT_EQ(HiddenLeftovers(folder.Path()), std::vector<std::string>());
  EXPECT_FALSE(fs::exists(TempFolderOf(source)));
  const std::wstring failedLog = ReadUtf16Log(folder.Path() / "clip_p.log.txt");
  EXPECT_NE(failedLog.find(L"could not place " + Wide(audio) + L", no result was placed\r\n"),
            std::wstring::npos)
      << Narrow(failedLog);

  // With the way clear both are placed, the older video replaced as an ordinary task logs it.
  fs::remove_all(audio);
  queue.Requeue(0);
  RunQueue(queue, 90);
  const Task& done = queue.TaskAt(1);
  ASSERT_EQ(done.state, kDone) << Narrow(done.statusText);
  const auto videoStreams = ProbeStreams(video);
  ASSERT_EQ(CountType(videoStreams, "video"), 1);
  EXPECT_EQ(videoStreams[0].at("nb_read_frames"), "10");
  EXPECT_EQ(CountType(ProbeStreams(audio), "audio"), 1);
  EXPECT_EQ(HiddenLeftovers(folder.Path()), std::vector<std::string>());
  const std::wstring log = ReadUtf16Log(folder.Path() / "clip_p.log.txt");
  EXPECT_NE(log.find(L"moving result...\r\noutput file " + Wide(video) +
                     L" already exists\r\nexisting output file successfully deleted\r\ndone moving "
                     L"result\r\n"),
            std::wstring::npos)
      << Narrow(log);
}

}  // namespace
}  // namespace n_pov::n_test
