#include "bundle/zizivav/output_queue.h"

extern "C" {
#include <libavutil/mem.h>
}

#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

namespace {
// Enough to keep the pipe busy through a slow picture; a long run of repeated pictures
// waits here instead of piling up.
constexpr std::size_t kMaxQueued = 8;
}  // namespace

void t_OutputQueue::t_Free::operator()(std::uint8_t* p) const { av_free(p); }

t_OutputQueue::t_OutputQueue(std::size_t frameSize, int bufferCount, std::uint64_t total)
    : frameSize_(frameSize), total_(total), pending_(static_cast<std::size_t>(bufferCount), 0) {
  for (int i = 0; i < bufferCount; ++i) {
    // Padded, since swscale's vector code may write a little past a row's end.
    blocks_.emplace_back(static_cast<std::uint8_t*>(av_malloc(frameSize + 64)));
    if (!blocks_.back()) ready_ = false;
  }
  ReportProgress(0, total_);
  if (ready_) writer_ = std::thread([this] { Run(); });
}

t_OutputQueue::~t_OutputQueue() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
}

int t_OutputQueue::IndexOf(const std::uint8_t* block) const {
  for (std::size_t i = 0; i < blocks_.size(); ++i) {
    if (blocks_[i].get() == block) return static_cast<int>(i);
  }
  return -1;
}

std::uint8_t* t_OutputQueue::Acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
      if (pending_[i] == 0) return blocks_[i].get();
    }
    // Nothing more will be written after a failure; the next Push reports it.
    if (failed_) return nullptr;
    changed_.wait(lock);
  }
}

bool t_OutputQueue::Push(const std::uint8_t* block) {
  const int index = IndexOf(block);
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.size() < kMaxQueued; });
  if (failed_ || index < 0) return false;
  ++pending_[static_cast<std::size_t>(index)];
  queue_.push_back(index);
  lock.unlock();
  changed_.notify_all();
  return true;
}

bool t_OutputQueue::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.empty(); });
  return !failed_;
}

void t_OutputQueue::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    const int index = queue_.front();
    lock.unlock();
    // The block stays counted as pending until written, so Acquire leaves it alone.
    const bool written = WriteOutput(blocks_[static_cast<std::size_t>(index)].get(), frameSize_);
    if (written) ReportProgress(++written_, total_);
    lock.lock();
    queue_.pop_front();
    --pending_[static_cast<std::size_t>(index)];
    if (!written) {
      failed_ = true;
      for (int queued : queue_) --pending_[static_cast<std::size_t>(queued)];
      queue_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace n_pov::n_proxy
