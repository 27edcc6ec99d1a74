// What only the POSIX backend has to get right: signals, descriptors, priority, links.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "system/child_process.h"
#include "system/posix/folder_place.h"
#include "engine/temp_folder.h"
#include "system/text.h"
#include "tests/system/process_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

using n_system::FromUtf8;
using n_system::ToUtf8;

// Launches the test child with the given argument tail and no working folder. EXPECT rather than
// ASSERT lets the caller still get the object back after a failed launch, with lastError in the
// message.
std::unique_ptr<ChildProcess> LaunchChild(const std::wstring& arguments,
                                          const LaunchOptions& options) {
  auto child = ChildProcess::Launch(n_test::TestChildPath(), arguments, nullptr, options);
  EXPECT_TRUE(child->HasProcess()) << "launch failed with " << child->lastError;
  return child;
}

// Returns what follows "key:" on the first matching line of /proc/<pid>/status, leading whitespace
// included, or an empty string when the file cannot be read or no line matches. The colon is part
// of the comparison, so "Sig" cannot match the "SigIgn" line.
std::string StatusLine(std::uint32_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, key.size() + 1, key + ":") == 0) return line.substr(key.size() + 1);
  }
  return {};
}

// A tool ended by a signal counts as failed. The exit code follows the shell's 128 + signal rule,
// so SIGTERM gives 143 on Linux. lastError stays 0 because no system call failed.
TEST(PosixChildProcess, KilledToolFailsWithANonzeroCode) {
  auto child = LaunchChild(L" sleep 60000", LaunchOptions());
  ASSERT_EQ(kill(static_cast<pid_t>(child->processId), SIGTERM), 0);
  EXPECT_EQ(child->Wait(10000), WaitResult::Failed);
  EXPECT_EQ(child->exitCode, 128u + SIGTERM);
  EXPECT_EQ(child->lastError, 0u);
}

TEST(PosixChildProcess, ToolRunsAtIdlePriorityWithOnlyItsStandardStreams) {
  // A descriptor the program opened without O_CLOEXEC must not reach the tool either.
  const int stray = open("/dev/null", O_RDONLY);
  ASSERT_GE(stray, 0);
  LaunchOptions options;
  // Asking for all three pipe sizes gives the child all three pipes, which the loop at the end
  // checks.
  options.inputPipeSize = options.outputPipeSize = options.errorPipeSize = kPipeSize;
  auto child = LaunchChild(L" sleep 60000", options);
  close(stray);
  // The pause lets the child reach exec, so the /proc listing below shows the tool's descriptor
  // table.
  n_test::Pause(100);  // past exec

  std::set<std::string> descriptors;
  // Names in /proc/<pid>/fd are descriptor numbers. "." and ".." are skipped. If the folder cannot
  // be opened the set stays empty and the comparison fails.
  if (DIR* dir = opendir(("/proc/" + std::to_string(child->processId) + "/fd").c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') descriptors.insert(entry->d_name);
    }
    closedir(dir);
  }
  EXPECT_EQ(descriptors, (std::set<std::string>{"0", "1", "2"}));

  std::ifstream stat("/proc/" + std::to_string(child->processId) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name in field 2 is wrapped in parentheses and may itself hold spaces or ')'.
  // Parsing therefore starts two characters after the last ')', at field 3. For "123 (sleep) S 1
  // ..." it starts at "S", and the loop then leaves field 19 in `field`.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i <= 19; ++i) fields >> field;  // field 19 is the nice value
  // 19 is the weakest nice value, the idle end of the scale.
  EXPECT_EQ(field, "19");

  // SIGPIPE is ignored here so writes fail softly, but the tool gets the default back.
  const unsigned long long ignored =
      std::stoull(StatusLine(child->processId, "SigIgn"), nullptr, 16);
  // SigIgn is a hex mask with bit n-1 set for each ignored signal n. SIGPIPE is 13 on Linux, so
  // its bit is bit 12.
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
  // A null new action only reads this process's disposition and leaves it unchanged.
  struct sigaction own {};
  sigaction(SIGPIPE, nullptr, &own);
  EXPECT_EQ(own.sa_handler, SIG_IGN);

  // These are the program's ends of the pipes. Each must have the requested capacity and carry
  // close-on-exec, so a tool launched later does not inherit them.
  for (t_PipeHandle pipe : {child->stdinWrite, child->stdoutRead, child->stderrRead}) {
    EXPECT_EQ(fcntl(static_cast<int>(pipe), F_GETPIPE_SZ), static_cast<int>(kPipeSize));
    EXPECT_EQ(fcntl(static_cast<int>(pipe), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  }
}

// A file without execute permission gives EACCES, while a missing working folder and an empty tool
// path give ENOENT. After each failed attempt the descriptor count must equal the count taken
// before the loop, so any pipes made for the attempt must be closed again.
TEST(PosixChildProcess, LaunchFailuresReportTheSystemCode) {
  n_test::t_ScratchFolder scratch;
  const std::wstring notExecutable = scratch.File(L"plain.txt");
  ASSERT_TRUE(n_test::WriteBytes(notExecutable, "not a program"));
  const std::wstring missingFolder = scratch.File(L"gone");
  const std::uint32_t before = n_test::OpenHandleCount();

  struct t_Case {
    std::wstring tool;
    // nullptr means no working folder is given.
    const std::wstring* folder;
    std::uint32_t error;
  };
  for (const t_Case& c :
       {t_Case{notExecutable, nullptr, EACCES},
        t_Case{n_test::TestChildPath(), &missingFolder, ENOENT}, t_Case{L"", nullptr, ENOENT}}) {
    // The tool path appears in failure messages; it is empty for the third case.
    SCOPED_TRACE(ToUtf8(c.tool));
    LaunchOptions options;
    options.inputPipeSize = options.outputPipeSize = kPipeSize;
    auto child = ChildProcess::Launch(c.tool, L" exit 0", c.folder, options);
    EXPECT_FALSE(child->HasProcess());
    EXPECT_EQ(child->lastError, c.error);
    EXPECT_EQ(n_test::OpenHandleCount(), before);
  }
}

// The tree holds a read-only folder with a read-only file, plus links to an outside folder, to an
// outside file and to nowhere. DeleteFolder must return 0, remove each link itself, and leave
// every link target untouched.
TEST(PosixDeleteFolder, NeverFollowsALinkOutOfTheFolder) {
  n_test::t_ScratchFolder scratch;
  const std::wstring outside = scratch.File(L"outside/");
  ASSERT_TRUE(n_test::MakeFolder(outside));
  ASSERT_TRUE(n_test::WriteBytes(outside + L"keep.txt", "keep"));

  const std::wstring root = scratch.File(L"TEMP Kivo Encoder/");
  ASSERT_TRUE(n_test::MakeFolder(root));
  ASSERT_TRUE(n_test::MakeFolder(root + L"locked"));
  ASSERT_TRUE(n_test::WriteBytes(root + L"locked/inside.bin", "x"));
  ASSERT_TRUE(n_test::MakeReadOnly(root + L"locked/inside.bin"));
  // Entries cannot be unlinked from a 0555 folder, so the deletion has to get past that permission
  // to succeed.
  ASSERT_TRUE(n_test::MakeReadOnly(root + L"locked"));
  ASSERT_EQ(symlink(ToUtf8(outside).c_str(), ToUtf8(root + L"to folder").c_str()), 0);
  ASSERT_EQ(symlink(ToUtf8(outside + L"keep.txt").c_str(), ToUtf8(root + L"to file").c_str()), 0);
  // A dangling link must not make the deletion fail, since its target does not exist.
  ASSERT_EQ(symlink("/nonexistent", ToUtf8(root + L"dangling").c_str()), 0);

  EXPECT_EQ(DeleteFolder(root), 0u);
  // Exists uses lstat, so a leftover link inside root would still count.
  EXPECT_FALSE(n_test::Exists(root));
  EXPECT_TRUE(n_test::Exists(outside + L"keep.txt"));

  // The folder itself a link: the link goes, its target stays.
  const std::wstring linked = scratch.File(L"linked/");
  // The link is made under the name without a slash, while DeleteFolder gets the slash form.
  // Exists strips the slash, so the check below looks at the link and not at the outside folder it
  // points to.
  ASSERT_EQ(symlink(ToUtf8(outside).c_str(), ToUtf8(scratch.File(L"linked")).c_str()), 0);
  EXPECT_EQ(DeleteFolder(linked), 0u);
  EXPECT_FALSE(n_test::Exists(linked));
  EXPECT_TRUE(n_test::Exists(outside + L"keep.txt"));
}

// A made-up tree of mounts: folder -> device, and the folders the user may write.
struct t_FakeFileSystems {
  // Maps a folder to its device number. A folder missing from the map makes deviceOf fail, as if
  // it could not be examined.
  std::map<std::string, std::uint64_t> devices;
  std::set<std::string> writable;
  // The lambdas capture this, so the returned facts read both maps at call time and must not
  // outlive the object.
  t_FolderFacts Facts() const {
    t_FolderFacts facts;
    facts.deviceOf = [this](const std::string& folder, std::uint64_t* device) {
      const auto it = devices.find(folder);
      if (it == devices.end()) return false;
      *device = it->second;
      return true;
    };
    facts.mayCreateIn = [this](const std::string& folder) { return writable.count(folder) != 0; };
    return facts;
  }
};

TEST(PosixTempFolder, GoesToTheTopOfTheSourcesFileSystemWhenWritable) {
  t_FakeFileSystems fs;
  // The device number changes where a file system is mounted. "/media/d" (2) and "/mnt/ro" (3) are
  // therefore tops of their own file systems below "/" (1).
  fs.devices = {{"/", 1},      {"/home", 1},    {"/home/u", 1},        {"/home/u/v", 1},
                {"/media", 1}, {"/media/d", 2}, {"/media/d/clips", 2}, {"/media/d/clips/a", 2},
                {"/mnt", 1},   {"/mnt/ro", 3},  {"/mnt/ro/x", 3}};
  fs.writable = {"/home/u", "/home/u/v", "/media/d", "/media/d/clips/a", "/mnt/ro/x"};
  struct t_Case {
    const char* folder;
    const char* parent;
  };
  for (const t_Case& c :
       {t_Case{"/home/u/v", "/home/u/v"},        // "/" not writable: stay beside the source
        t_Case{"/media/d/clips/a", "/media/d"},  // the mount point of the source's disk
        t_Case{"/media/d", "/media/d"},          // the source at the top already
        t_Case{"/mnt/ro/x", "/mnt/ro/x"},        // mount point not writable
        t_Case{"/nowhere/at/all", "/nowhere/at/all"}}) {  // cannot look: stay put
    EXPECT_EQ(TempFolderParent(c.folder, fs.Facts()), c.parent) << c.folder;
  }
  // Once "/" is writable, the top of device 1 is accepted for "/home/u/v".
  fs.writable.insert("/");
  EXPECT_EQ(TempFolderParent("/home/u/v", fs.Facts()), "/");
}

// A bind mount has its file system's device number, so only the mount table shows it; hard
// links cannot cross it.
TEST(PosixTempFolder, TheMountTableDecidesWhereItIsKnown) {
  t_FakeFileSystems fs;
  // Every folder has device 1 here, so by devices alone "/home/u/bound" would not be a top.
  // Listing it in mountPoints makes it one.
  fs.devices = {
      {"/", 1}, {"/home", 1}, {"/home/u", 1}, {"/home/u/bound", 1}, {"/home/u/bound/x", 1}};
  fs.writable = {"/", "/home/u", "/home/u/bound", "/media/d"};
  t_FolderFacts facts = fs.Facts();
  // "/media/d/clips" lands on "/media/d" with no device entries at all, which shows the table
  // alone decides. "/media/dx" goes to "/" because matching is by whole path components, so
  // "/media/d" is not above it.
  facts.mountPoints = {"/", "/home/u/bound", "/media/d", "/media/dd", "/proc"};
  struct t_Case {
    const char* folder;
    const char* parent;
  };
  for (const t_Case& c : {t_Case{"/home/u/bound/x", "/home/u/bound"},  // the bind mount, not "/"
                          t_Case{"/home/u/bound", "/home/u/bound"}, t_Case{"/home/u", "/"},
                          t_Case{"/media/d/clips", "/media/d"},
                          t_Case{"/media/dd/clips", "/media/dd/clips"},  // "/media/dd" not writable
                          t_Case{"/media/dx", "/"}}) {
    EXPECT_EQ(TempFolderParent(c.folder, facts), c.parent) << c.folder;
  }
}

// The fifth field of each mountinfo line is the mount point. Octal escapes are decoded: \040
// space, \011 tab, \134 backslash. Mount points keep the order of the lines. Lines too short to
// have a fifth field, including blank lines, add nothing.
TEST(PosixTempFolder, MountPointsComeFromTheMountInfoText) {
  const std::string table =
      "22 1 0:21 / /proc rw,nosuid - proc proc rw\n"
      "1 0 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 1 8:1 /srv/data /home/u/my\\040clips rw - ext4 /dev/sda1 rw\n"
      "41 1 0:50 / /media/tab\\011and\\134slash rw - tmpfs tmpfs rw\n"
      "42 1 0:51 / /x\\9 rw - tmpfs tmpfs rw";  // not an escape: kept as written, last line unended
  const std::vector<std::string> expected = {"/proc", "/", "/home/u/my clips",
                                             "/media/tab\tand\\slash", "/x\\9"};
  EXPECT_EQ(ParseMountPoints(table), expected);
  EXPECT_TRUE(ParseMountPoints("").empty());
  EXPECT_TRUE(ParseMountPoints("garbage\n\n").empty());
}

// The parent must be absolute, end in '/', be writable, and have the source's st_dev. The same
// device is needed because hard links cannot cross file systems.
TEST(PosixTempFolder, RealFolderLiesOnTheSourcesFileSystem) {
  n_test::t_ScratchFolder scratch;
  const std::wstring source = scratch.File(L"clip.avi");
  ASSERT_TRUE(n_test::WriteBytes(source, "RIFF"));
  const std::wstring temp = TempFolderFor(source);
  const std::wstring name = L"TEMP Kivo Encoder/";
  ASSERT_GT(temp.size(), name.size());
  EXPECT_EQ(temp.substr(temp.size() - name.size()), name);
  const std::string parent = ToUtf8(temp.substr(0, temp.size() - name.size()));
  EXPECT_EQ(parent.front(), '/');
  EXPECT_EQ(parent.back(), '/');

  struct stat sourceInfo {
  }, parentInfo{};
  ASSERT_EQ(stat(ToUtf8(source).c_str(), &sourceInfo), 0);
  ASSERT_EQ(stat(parent.c_str(), &parentInfo), 0);
  EXPECT_EQ(parentInfo.st_dev, sourceInfo.st_dev);
  EXPECT_EQ(access(parent.c_str(), W_OK), 0);

  // A folder that cannot be resolved is kept as written.
  EXPECT_EQ(TempFolderFor(L"/no such folder/clip.avi"), L"/no such folder/TEMP Kivo Encoder/");
}

}  // namespace
}  // namespace n_pov::n_system
