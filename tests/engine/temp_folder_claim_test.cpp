// Who owns the per-drive temporary folder: claims in this process, a claim held by another
// process (the test child) that is then killed, and the naming rules behind them. Which
// folders are safe to claim: tests/system/folder_lock_test.cpp.
#include <gtest/gtest.h>

#include <vector>

#include "engine/temp_folder.h"
#include "system/fs.h"
#include "system/text.h"
#include "tests/system/process_support.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

using n_test::Exists;
using n_test::ScratchFolder;
using n_test::WriteBytes;

const std::wstring kSep(1, n_system::kPathSeparator);

std::wstring Base(const ScratchFolder& scratch) {
  return scratch.File(L"TEMP Kivo Encoder") + kSep;
}

// The first line the child writes, without its line end.
std::string FirstLine(n_system::ChildProcess& child) {
  std::string line;
  for (int waited = 0; waited < 20000 && line.find('\n') == std::string::npos; waited += 5) {
    if (const std::uint32_t n = n_system::BytesWaiting(child.stdoutRead)) {
      line += n_system::ReadWaitingBytes(child.stdoutRead, n);
    } else {
      n_test::Pause(5);
    }
  }
  const std::size_t end = line.find_first_of("\r\n");
  return end == std::string::npos ? line : line.substr(0, end);
}

TEST(TempFolderNames, FolderAndSiblingsAreRecognised) {
  struct Case {
    const wchar_t* name;
    bool exact;    // as the POSIX file system compares
    bool anyCase;  // as Windows compares
  };
  const Case cases[] = {
      {L"TEMP Kivo Encoder", true, true},       {L"TEMP Kivo Encoder 2", true, true},
      {L"TEMP Kivo Encoder 99", true, true},    {L"temp kivo encoder", false, true},
      {L"Temp KIVO Encoder 7", false, true},    {L"TEMP Kivo Encoder 1", false, false},
      {L"TEMP Kivo Encoder 100", false, false}, {L"TEMP Kivo Encoder 02", false, false},
      {L"TEMP Kivo Encoder2", false, false},    {L"TEMP Kivo Encoder ", false, false},
      {L"TEMP Kivo Encoder x", false, false},   {L"TEMP Kivo Encode", false, false},
      {L"my TEMP Kivo Encoder", false, false},  {L"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(n_system::ToUtf8(c.name));
    EXPECT_EQ(IsTempFolderName(c.name, false), c.exact);
    EXPECT_EQ(IsTempFolderName(c.name, true), c.anyCase);
  }
  EXPECT_EQ(TempFolderSibling(L"D:\\TEMP Kivo Encoder\\", 1), L"D:\\TEMP Kivo Encoder\\");
  EXPECT_EQ(TempFolderSibling(L"D:\\TEMP Kivo Encoder\\", 2), L"D:\\TEMP Kivo Encoder 2\\");
  EXPECT_EQ(TempFolderSibling(L"/m/TEMP Kivo Encoder/", 41), L"/m/TEMP Kivo Encoder 41/");
  for (unsigned n = 1; n <= kTempFolderSiblings; ++n) {
    const std::wstring sibling = TempFolderSibling(L"/TEMP Kivo Encoder/", n);
    EXPECT_TRUE(IsTempFolderName(sibling.substr(1, sibling.size() - 2), false)) << n;
  }
}

TEST(TempFolderNames, SourcesInsideATempFolderAreFound) {
  struct Case {
    const wchar_t* path;
    wchar_t separator;
    bool ignoreCase;
    bool inside;
  };
  const Case cases[] = {
      {L"D:\\TEMP Kivo Encoder\\src.avi", L'\\', true, true},
      {L"D:\\temp kivo encoder\\clip.avi", L'\\', true, true},
      {L"D:\\TEMP Kivo Encoder 3\\a\\b.avi", L'\\', true, true},
      {L"\\\\server\\share\\TEMP Kivo Encoder\\x.avi", L'\\', true, true},
      {L"D:\\v\\clip.avi", L'\\', true, false},
      {L"D:\\v\\TEMP Kivo Encoder.avi", L'\\', true, false},  // a file of that name is no folder
      {L"/media/d/TEMP Kivo Encoder/src.avi", L'/', false, true},
      {L"/media/d/temp kivo encoder/src.avi", L'/', false, false},  // another folder on POSIX
      {L"/media/d/TEMP Kivo Encoder 12/in/a.avi", L'/', false, true},
      {L"/media/d/TEMP Kivo Encoders/a.avi", L'/', false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LiesInTempFolder(c.path, c.separator, c.ignoreCase), c.inside)
        << n_system::ToUtf8(c.path);
  }
}

TEST(TempFolderClaim, ClaimsInOneProcessTakeSiblingsAndLeaveNothing) {
  ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  TempFolderClaim first, second, third;
  ASSERT_TRUE(first.Claim(base));
  EXPECT_EQ(first.Folder(), base);
  ASSERT_TRUE(WriteBytes(base + L"x264-8.exe", "tool"));

  ASSERT_TRUE(second.Claim(base));
  EXPECT_EQ(second.Folder(), TempFolderSibling(base, 2));
  EXPECT_TRUE(Exists(base + L"x264-8.exe")) << "a held folder must not be emptied";
  ASSERT_TRUE(third.Claim(base));
  EXPECT_EQ(third.Folder(), TempFolderSibling(base, 3));

  // The first lets go: its folder is gone, and the next claim takes the name again.
  first.Release();
  EXPECT_FALSE(Exists(base));
  EXPECT_FALSE(first.Held());
  ASSERT_TRUE(first.Claim(base));
  EXPECT_EQ(first.Folder(), base);

  second.Release();
  third.Release();
  first.Release();
  for (unsigned n = 1; n <= 3; ++n) EXPECT_FALSE(Exists(TempFolderSibling(base, n))) << n;
}

TEST(TempFolderClaim, ALeftoverOfADeadRunIsEmptiedAndTaken) {
  ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  ASSERT_TRUE(n_test::MakeFolder(base));
  ASSERT_TRUE(n_test::MakeFolder(base + L"sub"));
  ASSERT_TRUE(WriteBytes(base + L"src.avi", "RIFF"));
  ASSERT_TRUE(WriteBytes(base + L"sub" + kSep + L"out.mp4", "mp4"));
  ASSERT_TRUE(WriteBytes(base + n_system::kTempFolderLockName, ""));  // a lock file nobody holds
  ASSERT_TRUE(n_test::MakeReadOnly(base + L"src.avi"));

  TempFolderClaim claim;
  ASSERT_TRUE(claim.Claim(base));
  EXPECT_EQ(claim.Folder(), base);
  EXPECT_FALSE(Exists(base + L"src.avi"));
  EXPECT_FALSE(Exists(base + L"sub"));
  claim.Release();
  EXPECT_FALSE(Exists(base));
}

TEST(TempFolderClaim, AFolderHeldByAnotherProcessIsNeverTouchedUntilItDies) {
  ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  const std::wstring arguments = L" claim \"" + base.substr(0, base.size() - 1) + L"\" sleep 60000";
  n_system::LaunchOptions options;
  options.outputPipeSize = n_system::kPipeSize;
  auto owner = n_system::ChildProcess::Launch(n_test::TestChildPath(), arguments, nullptr, options);
  ASSERT_TRUE(owner->HasProcess());
  ASSERT_EQ(FirstLine(*owner), n_system::ToUtf8(base));
  ASSERT_TRUE(WriteBytes(base + L"src.avi", "the other process's work"));

  {
    TempFolderClaim mine;
    ASSERT_TRUE(mine.Claim(base));
    EXPECT_EQ(mine.Folder(), TempFolderSibling(base, 2));
    EXPECT_TRUE(Exists(base + L"src.avi"));
  }
  EXPECT_TRUE(Exists(base + L"src.avi"));

  // Killed, the owner leaves its folder behind; the system has dropped its lock.
  const std::uint32_t pid = owner->processId;
  owner->Release();
  ASSERT_TRUE(n_test::ProcessEnds(pid, 10000));
  TempFolderClaim next;
  ASSERT_TRUE(next.Claim(base));
  EXPECT_EQ(next.Folder(), base);
  EXPECT_FALSE(Exists(base + L"src.avi"));
}

TEST(TempFolderClaim, AFileOfTheFoldersNameIsLeftAlone) {
  ScratchFolder scratch;
  const std::wstring base = Base(scratch);
  const std::wstring file = base.substr(0, base.size() - 1);
  ASSERT_TRUE(WriteBytes(file, "the user's file"));
  TempFolderClaim claim;
  ASSERT_TRUE(claim.Claim(base));
  EXPECT_EQ(claim.Folder(), TempFolderSibling(base, 2));
  claim.Release();
  EXPECT_TRUE(Exists(file));
  EXPECT_FALSE(n_system::IsFolder(file));
}

TEST(TempFolderClaim, NoFolderCanBeMadeIsAFailureToCreate) {
  ScratchFolder scratch;
  const std::wstring base = scratch.File(L"missing") + kSep + L"TEMP Kivo Encoder" + kSep;
  TempFolderClaim claim;
  EXPECT_FALSE(claim.Claim(base));
  EXPECT_FALSE(claim.Held());
  EXPECT_EQ(claim.FailedStep(), TempFolderClaim::Failure::kCreate);
  EXPECT_NE(claim.Error(), 0u);
}

}  // namespace
}  // namespace n_pov
