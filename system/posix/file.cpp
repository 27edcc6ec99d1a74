// t_File on POSIX: a descriptor and mmap views. There is no mapping object to keep;
// mapping_ stays 0 and views are made straight from the descriptor.
#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "system/file.h"
#include "system/posix/short_path.h"
#include "system/text.h"

namespace n_pov::n_system {
namespace {

std::uint32_t Errno() { return static_cast<std::uint32_t>(errno); }

}  // namespace

t_File::t_File() : file_(-1), mapping_(0) {}

std::uint64_t t_File::AllocationGranularity() {
  static const std::uint64_t granularity = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return granularity;
}

void t_File::Open() {
  Close();
  const t_ShortPath path(ToUtf8(name));
  // O_NONBLOCK: a FIFO under this name must fail below, not hang the open.
  const int descriptor =
      ::openat(path.Dir(), path.Name(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
  if (descriptor < 0) Throw(t_Operation::kOpen, Errno());
  struct stat status;
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
    const std::uint32_t error = errno ? Errno() : EINVAL;
    ::close(descriptor);
    Throw(t_Operation::kReadSize, error);
  }
  file_ = descriptor;
  size_ = static_cast<std::uint64_t>(status.st_size);
  mode_ = 20;
}

void t_File::Close() {
  if (file_ < 0) return;
  Unmap();
  ::close(static_cast<int>(file_));
  file_ = -1;
  mapping_ = 0;
  size_ = 0;
  mode_ = 0;
}

void t_File::Unmap() {
  if (!dataBegin_) return;
  munmap(viewBase_, static_cast<std::size_t>(viewLength_));
  dataBegin_ = nullptr;
  dataEnd_ = nullptr;
  viewBase_ = nullptr;
  viewLength_ = 0;
}

void t_File::SetSystemLength() {
  const int descriptor = static_cast<int>(file_);
  if (size_ > static_cast<std::uint64_t>(INT64_MAX)) Throw(t_Operation::kSetPosition, EOVERFLOW);
  const off_t length = static_cast<off_t>(size_);
  if (lseek(descriptor, length, SEEK_SET) < 0) Throw(t_Operation::kSetPosition, Errno());
  if (ftruncate(descriptor, length) != 0) Throw(t_Operation::kSetEnd, Errno());
  // A sparse file on a full disk maps fine but kills the program with SIGBUS on the
  // first store into a page that gets no block: reserve the blocks now, so a full disk
  // is an ordinary failure of the length change.
  if (length > 0) {
    const int error = posix_fallocate(descriptor, 0, length);
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
      Throw(t_Operation::kSetEnd, static_cast<std::uint32_t>(error));
    }
  }
}

void* t_File::SystemMapView(std::uint64_t start, std::uint64_t length, bool writable) {
  const int protection = writable ? (PROT_READ | PROT_WRITE) : PROT_READ;
  void* base = mmap(nullptr, static_cast<std::size_t>(length), protection, MAP_SHARED,
                    static_cast<int>(file_), static_cast<off_t>(start));
  if (base == MAP_FAILED) Throw(t_Operation::kMapView, Errno());
  return base;
}

}  // namespace n_pov::n_system
