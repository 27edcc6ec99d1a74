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

  bool Ready() const { return m_ready; }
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

  std::size_t m_frameSize;
  std::uint64_t m_total;
  std::uint64_t m_written = 0;
  bool m_ready = true;
  std::vector<std::unique_ptr<std::uint8_t, t_Free>> m_blocks;
  std::vector<int> m_pending;  // queued writes per block
  std::deque<int> m_queue;
  bool m_failed = false;
  bool m_stopping = false;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::thread m_writer;
};

}  // namespace n_pov::n_proxy
