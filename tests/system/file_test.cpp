// t_File: operation codes, overflow, region replacement with tail moves, lengths.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

#include "system/file.h"
#include "system/fs.h"
#include "system/tail_move.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

using n_test::ReadBytes;
using n_test::t_ScratchFolder;
using n_test::WriteBytes;

// Used as an offset or length so that adding the file size or another operand overflows 64 bits.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Runs the action and returns the t_BadOperation it threw, or nullopt if none; any other exception
// type, t_OverflowError included, passes through uncaught.
std::optional<t_File::t_BadOperation> Failure(const std::function<void()>& action) {
  try {
    action();
  } catch (const t_File::t_BadOperation& failure) {
    return failure;
  }
  return std::nullopt;
}

std::string Pattern(std::size_t length) {
  std::string bytes(length, '\0');
  // The i / 251 term shifts the byte sequence so it does not simply repeat every 256 bytes, so a
  // tail moved by a wrong amount shows as a mismatch: i = 251 gives (1757 + 1) & 0xFF = 222, where
  // i * 7 alone would give 221.
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

}  // namespace

// The scratch block of one file's tail moves, made small so that several cross a small file.
class t_FileTestAccess {
 public:
  static void SetTailMoveChunk(t_File& file, std::uint64_t bytes) {
    // Zero restores the production block size, which is what a chunk of 0 means in the
    // MapWriteMovesTheTail cases.
    file.tailMoveChunk_ = bytes ? bytes : kTailMoveChunk;
  }
};

namespace {

// Overflow is not a kind of t_BadOperation, so Failure does not catch it and the overflow test
// below needs EXPECT_THROW.
static_assert(!std::is_base_of_v<t_File::t_BadOperation, t_OverflowError>);
// 33554432 is 32 * 1024 * 1024.
static_assert(kTailMoveChunk == 33554432, "region moves use 32 MiB scratch blocks");

TEST(FileTest, OpenCreatesAnEmptyFileAndCloseResets) {
  t_ScratchFolder folder;
  t_File file;
  file.name = folder.File(L"new.bin");
  EXPECT_EQ(file.Mode(), 0u);
  file.Open();
  EXPECT_TRUE(FileExists(file.name));
  EXPECT_EQ(file.Size(), 0u);
  EXPECT_EQ(file.Mode(), 20u);
  // MapRead takes the length first and the offset second; zero bytes at offset 0 of an empty file
  // is allowed and gives an empty range.
  const t_ByteRange empty = file.MapRead(0, 0);
  EXPECT_EQ(empty.begin, empty.end);
  file.Close();
  EXPECT_EQ(file.Mode(), 0u);
  EXPECT_EQ(file.Size(), 0u);
}

TEST(FileTest, MapReadSeesTheFileAndReopenWorks) {
  t_ScratchFolder folder;
  WriteBytes(folder.File(L"a.txt"), "hello world");
  t_File file;
  file.name = folder.File(L"a.txt");
  file.Open();
  // A second Open on an already open object must not throw.
  file.Open();  // an open object may be opened again
  ASSERT_EQ(file.Size(), 11u);
  // Five bytes from offset 6 of "hello world" are "world".
  const t_ByteRange word = file.MapRead(5, 6);
  EXPECT_EQ(std::string(word.begin, word.end), "world");
  const t_ByteRange all = file.MapRead(11, 0);
  EXPECT_EQ(std::string(all.begin, all.end), "hello world");
}

TEST(FileTest, FailuresCarryOperationCodeAndName) {
  t_ScratchFolder folder;
  WriteBytes(folder.File(L"ten.bin"), "0123456789");
  t_File open;
  open.name = folder.File(L"ten.bin");
  open.Open();
  t_File closed;
  closed.name = folder.File(L"closed.bin");
  t_File missing;
  missing.name = folder.File(L"no such folder") + kPathSeparator + L"x.bin";
  t_File onFolder;
  onFolder.name = n_test::WideOf(folder.Path());

  struct t_Case {
    const char* what;
    t_File* file;
    std::function<void(t_File&)> action;
    t_File::t_Operation code;
  };
  using t_Op = t_File::t_Operation;
  // Against the ten-byte file: an offset above 10 is kOffsetPastEnd, while an offset up to 10
  // whose length reaches past byte 10 is kRangePastEnd, e.g. MapRead(1, 10) asks for byte 10 of
  // bytes 0 to 9. MapWrite takes new length, old length, offset, and its old region is checked the
  // same way.
  const t_Case cases[] = {
      {"open in a missing folder", &missing, [](t_File& f) { f.Open(); }, t_Op::kOpen},
      {"open a folder", &onFolder, [](t_File& f) { f.Open(); }, t_Op::kOpen},
      {"read offset past end", &open, [](t_File& f) { f.MapRead(0, 11); }, t_Op::kOffsetPastEnd},
      {"read range past end", &open, [](t_File& f) { f.MapRead(1, 10); }, t_Op::kRangePastEnd},
      {"read long range", &open, [](t_File& f) { f.MapRead(11, 0); }, t_Op::kRangePastEnd},
      {"write offset past end", &open, [](t_File& f) { f.MapWrite(1, 0, 11); },
       t_Op::kOffsetPastEnd},
      {"write old region past end", &open, [](t_File& f) { f.MapWrite(2, 1, 10); },
       t_Op::kRangePastEnd},
      {"read closed", &closed, [](t_File& f) { f.MapRead(0, 0); }, t_Op::kModeForbids},
      {"write closed", &closed, [](t_File& f) { f.MapWrite(0, 0, 0); }, t_Op::kModeForbids},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must throw a t_BadOperation carrying its own code and the name of the file it was
    // called on.
    const auto failure = Failure([&] { c.action(*c.file); });
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->operation, c.code);
    EXPECT_EQ(failure->fileName, c.file->name);
  }
  // The failed Open in a missing folder must not have created the file.
  EXPECT_FALSE(FileExists(missing.name));
  // The failed calls left the open file as it was.
  EXPECT_EQ(open.Size(), 10u);
  // An offset equal to the size is still in range: reading zero bytes there and inserting zero
  // bytes there both succeed with empty ranges.
  const t_ByteRange tail = open.MapRead(0, 10);
  EXPECT_EQ(tail.begin, tail.end);
  const t_MutableRange append = open.MapWrite(0, 0, 10);
  EXPECT_EQ(append.begin, append.end);
}

TEST(FileTest, OverflowIsItsOwnException) {
  t_ScratchFolder folder;
  WriteBytes(folder.File(L"ten.bin"), "0123456789");
  t_File file;
  file.name = folder.File(L"ten.bin");
  file.Open();
  // 1 + kMax, the offset 1 + old length kMax, and size 10 + growth kMax each overflow, and none of
  // the three calls may change the file.
  EXPECT_THROW(file.MapRead(kMax, 1), t_OverflowError);
  EXPECT_THROW(file.MapWrite(2, kMax, 1), t_OverflowError);
  EXPECT_THROW(file.MapWrite(kMax, 0, 10), t_OverflowError);  // size + growth
  EXPECT_EQ(file.Size(), 10u);
  const t_ByteRange all = file.MapRead(10, 0);
  EXPECT_EQ(std::string(all.begin, all.end), "0123456789");
}

// Replacing `oldLength` bytes at `offset` by `newLength` bytes keeps everything before the
// region and moves everything after it, whatever the chunk size of the move.
TEST(FileTest, MapWriteMovesTheTail) {
  struct t_Case {
    std::size_t size, offset, oldLength, newLength;
    std::uint64_t chunk;  // 0: the production size
  };
  // Each case grows or shrinks the region in steps of the chunk: {40, 5, 3, 9, 1} moves a 32-byte
  // tail (40 - 5 - 3) up 6 bytes one byte at a time, {40, 40, 0, 25, 3} appends with no tail at
  // all, and {40, 0, 40, 0, 1} empties the file.
  const t_Case cases[] = {
      {40, 5, 3, 9, 1},
      {40, 5, 9, 3, 1},
      {40, 0, 40, 0, 1},
      {40, 5, 3, 9, 4},
      {40, 5, 9, 2, 4},
      {40, 13, 0, 30, 7},
      {40, 40, 0, 25, 3},
      {40, 0, 0, 3, 0},
      {40, 39, 1, 0, 0},
      {150000, 70001, 10, 5000, 4096},
      {150000, 70001, 5000, 10, 4096},
      {150000, 65536, 1, 90000, 8192},
      {150000, 3, 140000, 1, 8192},
      {150000, 70001, 10, 5000, 0},
      {150000, 12, 99999, 7, 0},
  };
  for (const t_Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "size " << c.size << " offset " << c.offset << " old " << c.oldLength << " new "
                 << c.newLength << " chunk " << c.chunk);
    t_ScratchFolder folder;
    const std::wstring path = folder.File(L"f.bin");
    const std::string before = Pattern(c.size);
    WriteBytes(path, before);
    {
      t_File file;
      file.name = path;
      // Every tail move of this object uses the given chunk size.
      t_FileTestAccess::SetTailMoveChunk(file, c.chunk);
      file.Open();
      const t_MutableRange region = file.MapWrite(c.newLength, c.oldLength, c.offset);
      ASSERT_EQ(static_cast<std::size_t>(region.end - region.begin), c.newLength);
      // The new size is size - oldLength + newLength, e.g. 40 - 3 + 9 = 46.
      EXPECT_EQ(file.Size(), c.size - c.oldLength + c.newLength);
      // Filling the region with 0xEE makes its bounds visible in the comparison below.
      for (std::uint8_t* p = region.begin; p != region.end; ++p) *p = 0xEE;
    }
    const std::string expected = before.substr(0, c.offset) + std::string(c.newLength, '\xEE') +
                                 before.substr(c.offset + c.oldLength);
    const std::string after = ReadBytes(path);
    // The sizes are asserted equal first, so std::mismatch below never reads past the end of
    // expected.
    ASSERT_EQ(after.size(), expected.size());
    EXPECT_TRUE(after == expected)
        << "first difference at "
        << std::mismatch(after.begin(), after.end(), expected.begin()).first - after.begin();
  }
}

// With the production scratch size a tail longer than 32 MiB moves in two chunks.
TEST(FileTest, MapWriteMovesATailLongerThanOneScratchBlock) {
  t_ScratchFolder folder;
  const std::wstring path = folder.File(L"big.bin");
  // At offset 5 the tail after a 2-byte region is kTailMoveChunk + 4090 bytes, and after a 9-byte
  // region kTailMoveChunk + 4083, both longer than one scratch block.
  const std::string before = Pattern(static_cast<std::size_t>(kTailMoveChunk) + 4097);
  WriteBytes(path, before);
  // The second pass replaces exactly the 9 bytes the first pass wrote, so both passes compare
  // against the same original bytes.
  for (const auto& [oldLength, newLength] : {std::pair<std::size_t, std::size_t>{2, 9}, {9, 2}}) {
    {
      t_File file;
      file.name = path;
      file.Open();
      const t_MutableRange region = file.MapWrite(newLength, oldLength, 5);
      for (std::uint8_t* p = region.begin; p != region.end; ++p) *p = 0xEE;
    }
    const std::string expected =
        before.substr(0, 5) + std::string(newLength, '\xEE') + before.substr(7);
    EXPECT_TRUE(ReadBytes(path) == expected) << "replacing " << oldLength << " by " << newLength;
  }
}

TEST(FileTest, WholeFileReplacementSetsTheExactLength) {
  t_ScratchFolder folder;
  const std::wstring path = folder.File(L"len.bin");
  // Lengths below, at and above the 1000-byte original cover shrinking, equal and growing
  // whole-file replacement, plus emptying to 0.
  for (std::uint64_t length : {0ull, 1ull, 999ull, 1000ull, 1001ull, 70000ull}) {
    SCOPED_TRACE(length);
    WriteBytes(path, Pattern(1000));
    t_File file;
    file.name = path;
    file.Open();
    const t_MutableRange all = file.MapWrite(length, file.Size(), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(all.end - all.begin), length);
    // An emptied file grows again.
    file.MapWrite(length + 5, file.Size(), 0);
    file.MapWrite(length, file.Size(), 0);
    file.Close();
    // After Close the file on disk has exactly the requested length, with nothing left over from
    // larger sizes.
    EXPECT_EQ(ReadBytes(path).size(), length);
  }
}

TEST(FileTest, DestructionReleasesTheFile) {
  t_ScratchFolder folder;
  const std::wstring path = folder.File(L"d.bin");
  {
    t_File file;
    file.name = path;
    file.Open();
    // Inserting three bytes at offset 0 of the new, empty file creates them.
    const t_MutableRange region = file.MapWrite(3, 0, 0);
    region.begin[0] = 'a';
    region.begin[1] = 'b';
    region.begin[2] = 'c';
  }
  // The bytes written through the mapping reach the file without a Close, and the file can be
  // removed once the object is gone.
  EXPECT_EQ(ReadBytes(path), "abc");
  EXPECT_TRUE(RemoveFile(path));
}

}  // namespace
}  // namespace n_pov::n_system
