// Raw frames go to standard output on a thread of their own, so that the next picture is
// decoded and converted while the previous one is still on its way into the pipe (and
// while the encoder on the other end is busy and not reading).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace n_pov::n_proxy {

class t_OutputQueue {
 public:
  // bufferCount blocks of frameSize bytes; progress is reported as written / total.
  t_OutputQueue(std::size_t frameSize, int bufferCount, std::uint64_t total);
  // Writes what is still queued (unless a write failed), then ends the thread.
  ~t_OutputQueue();
  t_OutputQueue(const t_OutputQueue&) = delete;
  t_OutputQueue& operator=(const t_OutputQueue&) = delete;

  bool Ready() const { return ready_; }
  // A block that no queued write still reads, to convert the next picture into.
  std::uint8_t* Acquire();
  // Queues one write of a block (the one just filled, or an earlier one again to repeat
  // its picture). False once a write has failed: the reader has gone away.
  bool Push(const std::uint8_t* block);
  // Waits until everything queued is written; false when a write failed.
  bool Finish();

 private:
  struct t_Free {
    void operator()(std::uint8_t* p) const;
  };
  void Run();
  int IndexOf(const std::uint8_t* block) const;

  std::size_t frameSize_;
  std::uint64_t total_;
  std::uint64_t written_ = 0;
  bool ready_ = true;
  std::vector<std::unique_ptr<std::uint8_t, t_Free>> blocks_;
  std::vector<int> pending_;  // queued writes per block
  std::deque<int> queue_;
  bool failed_ = false;
  bool stopping_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread writer_;
};

}  // namespace n_pov::n_proxy
