// The temporary folder is the program's alone: a link, a folder others may write to and
// another user's folder of its name are passed over, never emptied or entered; a leftover
// that will not go is passed over too, and an interrupt during its retries ends the program
// at once; a read-only file system reports its own error code.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "engine/temp_folder.h"
#include "pipeline_support.h"
#include "system/text.h"

extern char** environ;

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;
using t_Clock = std::chrono::steady_clock;

const char kOtherUser[] = "kivo-test-other";

// The folder's entries with their contents, to show that nothing in it changed.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    contents[fs::relative(entry.path(), folder).string()] =
        entry.is_regular_file() ? FileBytes(entry.path()) : std::string("<folder>");
  }
  return contents;
}

// `base` without its trailing separator, `n` its sibling's number.
fs::path Sibling(const fs::path& base, unsigned n) {
  return n_system::ToUtf8(TempFolderSibling(Wide(base), n));
}

// Encodes `source` with a log; the task, and its log's text.
struct t_EncodedTask {
  Task task;
  std::string log;
};
t_EncodedTask Encode(const fs::path& source,
                     const std::function<bool(const TaskQueue&)>& watch = {}) {
  Preset preset = FastPreset(L"p");
  TaskQueue queue(true);
  queue.AddTask(&preset, Wide(source));
  RunQueue(queue, 120, watch);
  t_EncodedTask run{queue.TaskAt(0), ""};
  const fs::path log = source.parent_path() / (source.stem().string() + "_p.log.txt");
  if (fs::exists(log)) run.log = Narrow(ReadUtf16Log(log));
  return run;
}

// `base` as the log names it, with its trailing separator.
std::string PassedOverLine(const fs::path& base, const char* why, int code) {
  return "temp folder \"" + base.string() + "\" passed over: " + why + " ( " +
         std::to_string(code) + " )";
}

// A link to someone's folder and a folder of ours that others may write to, both under the
// temporary folder's name: the task works in a sibling and their files stay as they were.
TEST(TempFolderTrust, ALinkOrAnOpenFolderOfTheNameIsPassedOver) {
  t_MountedFolder folder;
  if (!folder.Mounted()) GTEST_SKIP() << "mounting is not allowed here (the drive's root is)";
  const fs::path source = folder.Path() / "in" / "a.avi";
  fs::create_directories(source.parent_path());
  MakeAvi(source, t_SourceSpec{160, 120, 0.4});
  const fs::path base = TempFolderOf(source);
  const fs::path name = base.parent_path();  // without the trailing separator

  const fs::path precious = folder.Path() / "precious";
  fs::create_directories(precious / "deep");
  std::ofstream(precious / "keep.txt") << "the user's file";
  std::ofstream(precious / "deep" / "also.txt") << "another";

  struct t_Case {
    const char* what;
    std::function<void()> plant;
    const char* why;
    int code;
    fs::path watched;  // what must not change
  };
  const t_Case cases[] = {
      {"a link", [&] { fs::create_directory_symlink(precious, name); }, "a link, not a folder",
       ELOOP, precious},
      {"an open folder",
       [&] {
         fs::create_directories(name / "sub");
         std::ofstream(name / "sub" / "theirs.txt") << "put there by someone";
         fs::permissions(name, fs::perms::all);
       },
       "others may write to it", EACCES, name},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    const auto before = Contents(c.watched);
    const t_EncodedTask run = Encode(source);
    EXPECT_EQ(run.task.state, kDone) << Narrow(run.task.statusText) << run.log;
    EXPECT_EQ(VideoFrames(source.parent_path() / "a_p.mp4"), 10);
    EXPECT_EQ(Contents(c.watched), before);
    EXPECT_NE(run.log.find(PassedOverLine(base, c.why, c.code)), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("using \"" + Sibling(base, 2).string() + "\" as temp folder"),
              std::string::npos)
        << run.log;
    EXPECT_FALSE(fs::exists(Sibling(base, 2)));
    fs::remove_all(name);  // the link itself, or the open folder
    fs::remove(source.parent_path() / "a_p.mp4");
  }
}

// A test user, made for the test and removed after it.
class t_OtherUser {
 public:
  t_OtherUser() {
    made_ = Shell(std::string("id -u ") + kOtherUser + " >/dev/null 2>&1 || useradd -M -s " +
                  "/usr/sbin/nologin " + kOtherUser + " >/dev/null 2>&1") == 0;
    const passwd* entry = made_ ? getpwnam(kOtherUser) : nullptr;
    if (entry) {
      uid_ = entry->pw_uid;
      gid_ = entry->pw_gid;
    }
    made_ = entry != nullptr;
  }
  ~t_OtherUser() {
    if (made_) Shell(std::string("userdel ") + kOtherUser + " >/dev/null 2>&1");
  }
  bool Made() const { return made_; }
  uid_t Uid() const { return uid_; }
  gid_t Gid() const { return gid_; }

 private:
  bool made_ = false;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

// Another user has made the temporary folder open to all before the task. The task must not
// use it, and the user must not be able to replace the tool the task unpacks and runs: a
// process of that user tries to, over and over, in every folder the task may use.
TEST(TempFolderTrust, AnotherUsersFolderIsPassedOverAndOurToolsCannotBeSwapped) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: it makes a second user";
  t_MountedFolder folder;
  if (!folder.Mounted()) GTEST_SKIP() << "mounting is not allowed here";
  t_OtherUser other;
  if (!other.Made()) GTEST_SKIP() << "useradd could not make a test user";

  const fs::path source = folder.Path() / "in" / "a.avi";
  fs::create_directories(source.parent_path());
  MakeAvi(source, t_SourceSpec{160, 120, 2});
  const fs::path base = TempFolderOf(source);
  const fs::path name = base.parent_path();
  fs::create_directories(name);
  std::ofstream(name / "theirs.txt") << "the other user's work";
  const fs::path evil = folder.Path() / "evil";
  fs::create_directories(evil);
  std::ofstream(evil / "x264-8") << "#!/bin/sh\necho swapped > " << (folder.Path() / "ran").string()
                                 << "\nexit 1\n";
  for (const fs::path& path : {name, name / "theirs.txt", evil, evil / "x264-8"}) {
    ASSERT_EQ(chown(path.c_str(), other.Uid(), other.Gid()), 0) << path;
  }
  fs::permissions(name, fs::perms::all);
  fs::permissions(evil / "x264-8", fs::perms::all);
  const auto before = Contents(name);

  // The other user's process: wherever a tool the task unpacked appears, it writes over it or
  // renames its own program over it; says 'S' on the pipe when that worked once.
  // Everything the child uses is made before the fork: it may not allocate.
  std::vector<std::string> targets;
  for (unsigned n = 1; n <= 3; ++n) targets.push_back((Sibling(base, n) / "x264-8").string());
  const std::string spare = (evil / "x264-8").string();
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    close(report[0]);
    if (setgroups(0, nullptr) != 0 || setgid(other.Gid()) != 0 || setuid(other.Uid()) != 0) {
      _exit(3);
    }
    for (;;) {
      for (const std::string& target : targets) {
        struct stat info {};
        // Not there yet, or its own; a folder it may not even look into is tried all the same.
        if (lstat(target.c_str(), &info) == 0 ? info.st_uid == other.Uid() : errno == ENOENT) {
          continue;
        }
        if (open(target.c_str(), O_WRONLY | O_NOFOLLOW) >= 0 ||
            rename(spare.c_str(), target.c_str()) == 0) {
          const ssize_t written = write(report[1], "S", 1);
          _exit(written == 1 ? 0 : 4);
        }
      }
      usleep(500);
    }
  }
  close(report[1]);

  bool sawTool = false;
  const t_EncodedTask run = Encode(source, [&](const TaskQueue&) {
    sawTool = sawTool || fs::exists(Sibling(base, 2) / "x264-8");
    return false;
  });
  kill(swapper, SIGKILL);
  int status = 0;
  waitpid(swapper, &status, 0);
  fcntl(report[0], F_SETFL, O_NONBLOCK);
  char said = 0;
  const bool swapped = read(report[0], &said, 1) == 1;
  close(report[0]);

  EXPECT_TRUE(WIFSIGNALED(status)) << "the other user's process ended early: " << status;
  EXPECT_FALSE(swapped) << "another user replaced a tool of the task";
  EXPECT_FALSE(fs::exists(folder.Path() / "ran"));
  EXPECT_TRUE(sawTool) << "the task did not unpack its tools into the sibling";
  EXPECT_EQ(run.task.state, kDone) << Narrow(run.task.statusText) << run.log;
  EXPECT_EQ(VideoFrames(source.parent_path() / "a_p.mp4"), 50);
  EXPECT_EQ(Contents(name), before);
  EXPECT_NE(run.log.find(PassedOverLine(base, "owned by another user", EPERM)), std::string::npos)
      << run.log;
}

// A dead run's folder holds a mount point, which emptying never crosses: the leftover cannot
// go. The task passes it over after its retries and says why; and an interrupt during those
// retries ends the console program at once, with the interrupt's exit code.
TEST(TempFolderTrust, ALeftoverThatWillNotGoIsPassedOverAndItsRetriesYieldToAnInterrupt) {
  t_MountedFolder folder;
  if (!folder.Mounted()) GTEST_SKIP() << "mounting is not allowed here";
  const fs::path source = folder.Path() / "in" / "a.avi";
  fs::create_directories(source.parent_path());
  MakeAvi(source, t_SourceSpec{160, 120, 0.4});
  const fs::path base = TempFolderOf(source);
  const fs::path name = base.parent_path();
  fs::create_directories(name / "busy");
  fs::permissions(name, fs::perms::owner_all);
  if (!folder.MountInside(name / "busy")) GTEST_SKIP() << "mounting inside is not allowed here";
  std::ofstream(name / "busy" / "inside.txt") << "on the other file system";

  const t_EncodedTask run = Encode(source);
  EXPECT_EQ(run.task.state, kDone) << Narrow(run.task.statusText) << run.log;
  EXPECT_EQ(VideoFrames(source.parent_path() / "a_p.mp4"), 10);
  EXPECT_NE(run.log.find(PassedOverLine(base, "its leftovers cannot be deleted", EBUSY)),
            std::string::npos)
      << run.log;
  EXPECT_TRUE(fs::exists(name / "busy" / "inside.txt"));
  ASSERT_FALSE(fs::exists(name / n_system::ToUtf8(n_system::kTempFolderLockName)));

  const fs::path config = folder.Path() / "test.config.xml";
  std::ofstream(config) << kFastConsoleConfig;
  const fs::path output = folder.Path() / "interrupted.txt";
  t_Background encoder({KIVO_ENCODER, config.string(), source.string()}, output);
  ASSERT_TRUE(encoder.Started());
  // The lock file appears when the program has claimed the leftover and starts emptying it.
  ASSERT_TRUE(WaitFor(
      [&] { return fs::exists(name / n_system::ToUtf8(n_system::kTempFolderLockName)); }, 60))
      << FileBytes(output);
  const auto signalled = t_Clock::now();
  kill(encoder.Pid(), SIGINT);
  EXPECT_EQ(encoder.Wait(), 130) << FileBytes(output);
  const double seconds = std::chrono::duration<double>(t_Clock::now() - signalled).count();
  EXPECT_LT(seconds, 3.0) << "the retries would take 12 s";
  EXPECT_FALSE(fs::exists(source.parent_path() / "a_fast.mp4"));
  EXPECT_TRUE(fs::exists(name / "busy" / "inside.txt"));
}

// Nothing can be made on a read-only file system; the claim says so with the system's code
// for it, not with the code of a later look at the name.
TEST(TempFolderTrust, AReadOnlyFileSystemGivesItsOwnErrorCode) {
  t_MountedFolder folder;
  if (!folder.Mounted()) GTEST_SKIP() << "mounting is not allowed here";
  if (!folder.MakeReadOnly()) GTEST_SKIP() << "remounting read-only is not allowed here";
  t_TempFolderClaim claim;
  EXPECT_FALSE(claim.Claim(Wide(TempFolderOf(folder.Path() / "a.avi"))));
  EXPECT_EQ(claim.FailedStep(), t_TempFolderClaim::t_Failure::kCreate);
  EXPECT_EQ(claim.Error(), static_cast<std::uint32_t>(EROFS));
}

}  // namespace
}  // namespace n_pov::n_test
