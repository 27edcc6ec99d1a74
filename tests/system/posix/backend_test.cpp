// What only POSIX shows: the command line is what main() handed over, in UTF-8.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "system/file.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

TEST(PosixCommandLineTest, KeepsWhatMainHandedOver) {
  char program[] = "/opt/kivo-encoder";
  char argument[] = "D\xC3\xA9j\xC3\xA0 vu.avi";
  char* argv[] = {program, argument};
  SetCommandLineArguments(2, argv);
  const auto arguments = CommandLineArguments();
  ASSERT_EQ(arguments.size(), 2u);
  EXPECT_EQ(arguments[0], L"/opt/kivo-encoder");
  EXPECT_EQ(arguments[1], L"D\u00e9j\u00e0 vu.avi");
  SetCommandLineArguments(0, nullptr);
  EXPECT_TRUE(CommandLineArguments().empty());
}

// Codes that mean the drive makes no hard link there, against those that mean the file or
// its name is the matter.
TEST(PosixLinkErrorTest, OnlyCodesOfADriveWithoutLinksSendTheTaskElsewhere) {
  for (const int code : {EPERM, EXDEV, EMLINK, EROFS, ENOSYS, EOPNOTSUPP, ENOTSUP}) {
    EXPECT_TRUE(IsNoHardLinkError(static_cast<std::uint32_t>(code))) << code;
  }
  for (const int code : {0, ENOENT, EEXIST, EACCES, ENOSPC, ENAMETOOLONG, EIO, ENOTDIR}) {
    EXPECT_FALSE(IsNoHardLinkError(static_cast<std::uint32_t>(code))) << code;
  }
}

TEST(PosixUserTempTest, TmpdirWhenAbsoluteElseTmp) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  const std::pair<const char*, std::wstring> cases[] = {
      {"/var/tmp", L"/var/tmp/"}, {"/var/tmp/", L"/var/tmp/"},
      {"relative", L"/tmp/"},     {"", L"/tmp/"},
      {nullptr, L"/tmp/"},
  };
  for (const auto& [value, folder] : cases) {
    if (value) {
      setenv("TMPDIR", value, 1);
    } else {
      unsetenv("TMPDIR");
    }
    EXPECT_EQ(UserTempFolder(), folder) << (value ? value : "unset");
  }
  if (old) {
    setenv("TMPDIR", saved.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

TEST(PosixPathTest, SeparatorAndNullDevice) {
  EXPECT_EQ(kPathSeparator, L'/');
  EXPECT_STREQ(kNullDevice, L"/dev/null");
  EXPECT_TRUE(IsFolder(L"/"));
}

// Anonymous resident memory of this process in KiB, from /proc.
long RssAnonKiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = -1;
  while (status >> key) {
    if (key == "RssAnon:") {
      status >> value;
      break;
    }
    status.ignore(1 << 12, '\n');
  }
  return value;
}

// Nested folders can make paths of PATH_MAX bytes and more, which no single system call
// takes; every file call here works on them all the same.
TEST(PosixLongPathTest, PathsLongerThanPathMaxWork) {
  n_test::t_ScratchFolder temp;
  const std::wstring base = ResolvedPath(temp.Wide());
  ASSERT_FALSE(base.empty());
  const std::wstring step(200, L'd');
  std::vector<std::wstring> folders;
  std::wstring deep = base;
  while (ToUtf8(deep).size() < 4400) {
    deep += L"/" + step;
    ASSERT_TRUE(CreateFolder(deep));
    folders.push_back(deep);
  }
  EXPECT_TRUE(IsFolder(deep));
  EXPECT_EQ(FolderWriteError(deep), 0u);
  EXPECT_EQ(MaxNameLength(deep), 255u);

  const std::wstring file = deep + L"/clip.avi";
  std::FILE* stream = OpenExclusiveForWrite(file);
  ASSERT_NE(stream, nullptr);
  std::fputs("RIFF", stream);
  std::fclose(stream);
  EXPECT_TRUE(FileExists(file));
  const std::wstring link = deep + L"/second.avi";
  EXPECT_TRUE(CreateHardLink(link, file));
  const auto items = ListFolder(deep);
  EXPECT_EQ(items.size(), 2u);
  for (const t_FolderItem& item : items) EXPECT_FALSE(item.isFolder || item.isLink);
  {
    t_File mapped;
    mapped.name = link;
    mapped.Open();
    EXPECT_EQ(mapped.Size(), 4u);
  }

  // Resolved through "..", and through a link near the top.
  ASSERT_EQ(symlink(ToUtf8(base + L"/" + step).c_str(), ToUtf8(base + L"/up").c_str()), 0);
  const std::wstring roundabout =
      base + L"/up" + deep.substr(base.size() + 1 + step.size()) + L"/../" + step + L"/clip.avi";
  EXPECT_EQ(ResolvedPath(roundabout), file);
  EXPECT_EQ(ResolvedPath(deep), deep);
  EXPECT_EQ(ResolvedPath(deep + L"/missing.avi"), L"");

  EXPECT_TRUE(RemoveFile(link));
  EXPECT_TRUE(RemoveFile(file));
  EXPECT_FALSE(FileExists(file));
  // Removed here: the scratch folder's own clean-up goes by whole paths.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) EXPECT_TRUE(RemoveEmptyFolder(*it));
}

TEST(PosixPageBufferTest, DiscardedPagesLeaveTheProcessAndReadAsZero) {
  const std::size_t bytes = static_cast<std::size_t>(64) << 20;
  t_PageBuffer buffer(bytes);
  std::memset(buffer.Data(), 0x5A, bytes);
  const long touched = RssAnonKiB();
  buffer.Discard(0, bytes);
  const long after = RssAnonKiB();
  ASSERT_GT(touched, 0);
  EXPECT_LT(after, touched - 60 * 1024)
      << "touched " << touched << " KiB, after " << after << " KiB";
  EXPECT_EQ(buffer.Data()[0], 0);
  EXPECT_EQ(buffer.Data()[bytes - 1], 0);
}

// Only regular files can be mapped; anything else fails in Open, without blocking.
TEST(PosixFileTest, OpenRefusesWhatCannotBeMapped) {
  n_test::t_ScratchFolder temp;
  const std::wstring fifo = temp.File(L"pipe");
  ASSERT_EQ(mkfifo(ToUtf8(fifo).c_str(), 0600), 0);
  for (const std::wstring& name : {fifo, std::wstring(kNullDevice)}) {
    t_File file;
    file.name = name;
    try {
      file.Open();
      ADD_FAILURE() << "opened " << ToUtf8(name);
    } catch (const t_File::t_BadOperation& failure) {
      EXPECT_EQ(failure.operation, t_File::t_Operation::kReadSize);
      EXPECT_EQ(failure.fileName, name);
    }
    EXPECT_EQ(file.Mode(), 0u);
  }
}

// A file system that runs out of room must fail the length change, not kill the program
// with SIGBUS when the mapped pages are written. Needs a small tmpfs, so root.
TEST(PosixFileTest, FullDiskFailsTheLengthChangeInsteadOfCrashing) {
  n_test::t_ScratchFolder temp;
  const std::string mountPoint = ToUtf8(temp.File(L"small"));
  ASSERT_EQ(mkdir(mountPoint.c_str(), 0700), 0);
  if (mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here";
  }
  t_File file;
  file.name = FromUtf8(mountPoint + "/big");
  bool failed = false;
  try {
    file.Open();
    const t_MutableRange view = file.MapWrite(4u << 20, file.Size(), 0);
    for (std::uint8_t* p = view.begin; p < view.end; p += 4096) *p = 1;
  } catch (const t_File::t_BadOperation& failure) {
    failed = true;
    EXPECT_EQ(failure.operation, t_File::t_Operation::kSetEnd);
    EXPECT_EQ(failure.systemError, static_cast<std::uint32_t>(ENOSPC));
  }
  file.Close();
  umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_TRUE(failed);
}

}  // namespace
}  // namespace n_pov::n_system
