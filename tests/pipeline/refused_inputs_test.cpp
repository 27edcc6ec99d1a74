// Sources and names the program refuses before any tool starts: files that are not regular
// (the proxy would wait on a FIFO for ever), two sources of one batch writing one result, and
// a user's own file under the script link's name.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/output_names.h"
#include "pipeline_support.h"
#include "system/fs.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct t_CliRun {
  int status;
  std::string out;
};

const char kConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
    R"(<preset name="fast" suffix="_fast" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(</presets></kivo_encoder>)";

// The command line program with one preset, "fast" (its configuration written into `folder`),
// and a deadline: a run that waits on a source ends as status 124.
t_CliRun RunCli(const fs::path& folder, const std::string& arguments) {
  const fs::path config = folder / "test.config.xml";
  if (!fs::exists(config)) std::ofstream(config) << kConfig;
  // probe reads no configuration: it takes one path only.
  const bool probe = arguments.rfind("probe ", 0) == 0;
  t_CliRun run;
  run.status = Shell("timeout -k 5 60 " + Quote(KIVO_ENCODER) + " " +
                         (probe ? std::string() : Quote(config) + " ") + arguments + " 2>&1",
                     &run.out);
  return run;
}

// A FIFO, a socket, a character device (through a link) and a folder, each named like a source.
class NotRegular : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = folder_.Path() / "fifo.avi";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0666), 0);
    const fs::path socketPath = folder_.Path() / "sock.avs";
    socket_ = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket_, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_symlink("/dev/null", folder_.Path() / "null.avi");
    fs::create_directory(folder_.Path() / "folder.avi");
    paths_ = {fifo_, socketPath, folder_.Path() / "null.avi", folder_.Path() / "folder.avi"};
  }
  void TearDown() override {
    // A proxy still waiting on the FIFO (the fault this guards against) is let go.
    const int writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) close(writer);
    if (socket_ >= 0) close(socket_);
  }

  t_ScratchFolder folder_;
  fs::path fifo_;
  int socket_ = -1;
  std::vector<fs::path> paths_;
};

TEST_F(NotRegular, TaskCreationKnowsWithoutOpeningAndTheTaskFailsAtOnce) {
  Preset preset = FastPreset(L"p");
  TaskQueue queue(false);
  for (const fs::path& path : paths_) queue.AddTask(&preset, Wide(path));
  queue.AddTask(&preset, Wide(folder_.Path() / "missing.avi"));
  fs::create_symlink(folder_.Path() / "nowhere", folder_.Path() / "dangling.avi");
  queue.AddTask(&preset, Wide(folder_.Path() / "dangling.avi"));
  RunQueue(queue, 60);
  ASSERT_EQ(queue.CursorIndex(), -1);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(paths_[static_cast<std::size_t>(i)].string());
    const Task& t = queue.TaskAt(i);
    EXPECT_EQ(t.sourceExists, 1);
    EXPECT_EQ(t.sourceNotRegular, 1);
    EXPECT_EQ(t.state, kError);
    EXPECT_EQ(t.errorCode, kErrorSourceNotRegular);
    EXPECT_EQ(t.statusText, L"source file is not a regular file");
  }
  for (int i = 4; i < 6; ++i) {  // a missing source, and a link to nothing, stay missing
    EXPECT_EQ(queue.TaskAt(i).sourceNotRegular, 0);
    EXPECT_EQ(queue.TaskAt(i).errorCode, kErrorSourceMissing);
  }
}

TEST_F(NotRegular, EncodeDryRunAndProbeReturnAtOnceAndTheWalkGoesOn) {
  // (A folder named like a source is walked as a folder when named on the command line.)
  for (const fs::path& path : {paths_[0], paths_[1], paths_[2]}) {
    SCOPED_TRACE(path.string());
    const t_CliRun encode = RunCli(folder_.Path(), "--no-log " + Quote(path));
    EXPECT_EQ(encode.status, 1) << encode.out;
    EXPECT_NE(encode.out.find("failed: source file is not a regular file"), std::string::npos)
        << encode.out;
    const t_CliRun dry = RunCli(folder_.Path(), "--dry-run " + Quote(path));
    EXPECT_EQ(dry.status, 1) << dry.out;
    EXPECT_NE(dry.out.find("error: source file is not a regular file"), std::string::npos)
        << dry.out;
    const t_CliRun probe = RunCli(folder_.Path(), "probe " + Quote(path));
    EXPECT_EQ(probe.status, 1) << probe.out;
    EXPECT_NE(probe.out.find("error: source file is not a regular file"), std::string::npos)
        << probe.out;
  }

  // In a walked folder they are set aside, and the batch goes on with the real source.
  const fs::path batch = folder_.Path() / "batch";
  fs::create_directory(batch);
  ASSERT_EQ(mkfifo((batch / "a.avi").c_str(), 0666), 0);
  fs::create_symlink("/dev/zero", batch / "b.avs");
  t_SourceSpec spec;
  spec.audioStreams = 0;
  MakeAvi(batch / "c.avi", spec);
  const t_CliRun run = RunCli(folder_.Path(), "--no-log " + Quote(batch));
  const int writer = open((batch / "a.avi").c_str(), O_WRONLY | O_NONBLOCK);
  if (writer >= 0) close(writer);
  EXPECT_EQ(run.status, 0) << run.out;
  for (const char* name : {"a.avi", "b.avs"}) {
    EXPECT_NE(run.out.find("skipped " + (batch / name).string() +
                           ": not a regular file (a FIFO, socket or device)\n"),
              std::string::npos)
        << run.out;
  }
  EXPECT_NE(run.out.find("1 done, 0 failed"), std::string::npos) << run.out;
  const std::vector<t_StreamFacts> streams = ProbeStreams(batch / "c_fast.mp4");
  ASSERT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(streams[0].at("width"), "160");
}

// clip.AVI and clip.avi are two files on a file system that tells case apart, and both would
// become clip_fast.mp4 (and clip_fast.log.txt).
TEST(ResultClash, TheSecondSourceOfOneResultFailsAndTheFirstKeepsItsResultAndLog) {
  t_ScratchFolder folder;
  t_SourceSpec small;
  small.width = 128;
  small.height = 96;
  small.audioStreams = 0;
  MakeAvi(folder.Path() / "clip.AVI", small);
  t_SourceSpec large = small;
  large.width = 160;
  large.height = 120;
  MakeAvi(folder.Path() / "clip.avi", large);

  t_CliRun run = RunCli(folder.Path(), "--log " + Quote(folder.Path()));
  EXPECT_EQ(run.status, 1) << run.out;
  const std::string first = (folder.Path() / "clip.AVI").string();
  EXPECT_NE(run.out.find("[2] " + (folder.Path() / "clip.avi").string() +
                         " (fast): failed: another source of the queue writes the same result: " +
                         first + "\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 done, 1 failed"), std::string::npos) << run.out;
  const std::vector<t_StreamFacts> streams = ProbeStreams(folder.Path() / "clip_fast.mp4");
  ASSERT_EQ(CountType(streams, "video"), 1);
  EXPECT_EQ(streams[0].at("width"), "128");
  EXPECT_EQ(streams[0].at("nb_read_frames"), "25");
  const std::wstring log = ReadUtf16Log(folder.Path() / "clip_fast.log.txt");
  EXPECT_NE(log.find(L"using \"" + Wide(folder.Path() / "clip.AVI") + L"\" source file"),
            std::wstring::npos);
  EXPECT_EQ(log.find(Wide(folder.Path() / "clip.avi")), std::wstring::npos);
  EXPECT_NE(log.find(L"task finished"), std::wstring::npos);

  // The same source named twice is encoded twice, as before.
  fs::remove(folder.Path() / "clip.avi");
  run = RunCli(folder.Path(), "--no-log " + Quote(folder.Path() / "clip.AVI") + " " +
                                  Quote(folder.Path() / "clip.AVI"));
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("2 done, 0 failed"), std::string::npos) << run.out;
}

// No file system here folds case (the kernel has no casefold), so the folding folder is played
// by a second name with every letter's case swapped: the very fact the check reads.
TEST(ResultClash, ASourceInAFoldingFolderClashesWithANameOfOtherCase) {
  t_ScratchFolder folder;
  const fs::path source = folder.Path() / "Clip.avi";
  std::ofstream(source) << "not read";
  EXPECT_FALSE(n_system::NameIgnoresCase(Wide(source)));
  Preset preset = FastPreset(L"p");
  {
    TaskQueue queue(false);
    queue.AddTask(&preset, Wide(source));
    queue.AddTask(&preset, Wide(folder.Path() / "clip.avs"));
    EXPECT_EQ(queue.TaskAt(1).state, kPending);  // two names, two results
  }
  fs::create_hard_link(source, folder.Path() / "cLIP.AVI");
  EXPECT_TRUE(n_system::NameIgnoresCase(Wide(source)));
  std::ofstream(folder.Path() / "0123") << "no letter to swap";
  EXPECT_FALSE(n_system::NameIgnoresCase(Wide(folder.Path() / "0123")));
  TaskQueue queue(false);
  queue.AddTask(&preset, Wide(source));
  queue.AddTask(&preset, Wide(folder.Path() / "CLIP.avi"));  // the same source
  queue.AddTask(&preset, Wide(folder.Path() / "clip.avs"));
  EXPECT_EQ(queue.TaskAt(0).foldsCase, 1);
  EXPECT_EQ(queue.TaskAt(1).state, kPending);
  EXPECT_EQ(queue.TaskAt(2).errorCode, kErrorResultClash);
  EXPECT_EQ(queue.TaskAt(2).statusText,
            L"another source of the queue writes the same result: " + Wide(source));
}

// Another process (this test) holds the log open: the command line's task fails before it
// writes anything, and the log stays as the holder wrote it.
TEST(LogInUse, ATaskOfAnotherProcessFailsInsteadOfWritingIntoIt) {
  t_ScratchFolder folder;
  t_SourceSpec spec;
  spec.audioStreams = 0;
  MakeAvi(folder.Path() / "clip.avi", spec);
  const fs::path log = folder.Path() / "clip_fast.log.txt";
  std::FILE* held = n_system::OpenExclusiveForWrite(Wide(log));
  ASSERT_NE(held, nullptr);
  std::fputs("the holder's log", held);
  std::fflush(held);
  const t_CliRun run = RunCli(folder.Path(), "--log " + Quote(folder.Path() / "clip.avi"));
  std::fclose(held);
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("failed: log file is in use by another task\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(ReadText(log), "the holder's log");
  EXPECT_FALSE(fs::exists(folder.Path() / "clip_fast.mp4"));
}

// A file under the script link's name is removed before a script's task only when it is a
// second name of some file, as the link the program makes is.
TEST(ScriptLink, AStaleLinkGoesAndAUsersOnlyCopyStays) {
  t_ScratchFolder folder;
  const fs::path script = folder.Path() / "s.avs";
  std::ofstream(script) << "Version()\n";
  const fs::path linkName = folder.Path() / n_test::Narrow(kScriptLinkName);
  Preset preset = FastPreset(L"p");

  std::ofstream(linkName) << "my own notes\n";
  {
    TaskQueue queue(false);
    queue.SetProbeOnly(true);
    queue.AddTask(&preset, Wide(script));
    RunQueue(queue, 60);
    EXPECT_EQ(queue.TaskAt(0).state, kError);
    EXPECT_EQ(queue.TaskAt(0).errorCode, kErrorScriptLinkTaken);
    EXPECT_EQ(queue.TaskAt(0).statusText,
              L"a file of the script link's name is in the source folder");
  }
  EXPECT_EQ(ReadText(linkName), "my own notes\n");

  // A symbolic link is none the program makes either.
  fs::remove(linkName);
  fs::create_symlink(script, linkName);
  {
    TaskQueue queue(false);
    queue.SetProbeOnly(true);
    queue.AddTask(&preset, Wide(script));
    RunQueue(queue, 60);
    EXPECT_EQ(queue.TaskAt(0).errorCode, kErrorScriptLinkTaken);
  }
  EXPECT_TRUE(fs::is_symlink(linkName));

  // A hard link left behind by a task that never cleaned up: replaced, and removed at the end.
  fs::remove(linkName);
  const fs::path other = folder.Path() / "other.avs";
  std::ofstream(other) << "BlankClip()\n";
  fs::create_hard_link(other, linkName);
  {
    TaskQueue queue(false);
    queue.SetProbeOnly(true);
    queue.AddTask(&preset, Wide(script));
    RunQueue(queue, 60);
    const Task& t = queue.TaskAt(0);
    EXPECT_NE(t.errorCode, kErrorScriptLinkTaken);
    EXPECT_NE(t.errorCode, kErrorHardLink);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(linkName)));
  EXPECT_EQ(ReadText(other), "BlankClip()\n");
  EXPECT_EQ(fs::hard_link_count(other), 1u);
  EXPECT_EQ(ReadText(script), "Version()\n");
}

}  // namespace
}  // namespace n_pov::n_test
