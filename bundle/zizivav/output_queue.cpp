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
    : m_frameSize(frameSize), m_total(total), m_pending(std::size_t(bufferCount), 0) {
  for (int i = 0; i < bufferCount; ++i) {
    // Padded, since swscale's vector code may write a little past a row's end.
    m_blocks.emplace_back(static_cast<std::uint8_t*>(av_malloc(frameSize + 64)));
    if (!m_blocks.back()) m_ready = false;
  }
  ReportProgress(0, m_total);
  if (m_ready) m_writer = std::thread([this] { Run(); });
}

t_OutputQueue::~t_OutputQueue() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_changed.notify_all();
  if (m_writer.joinable()) m_writer.join();
}

int t_OutputQueue::IndexOf(const std::uint8_t* block) const {
  for (std::size_t i = 0; i < m_blocks.size(); ++i)
    if (m_blocks[i].get() == block) return int(i);
  return -1;
}

std::uint8_t* t_OutputQueue::Acquire() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    for (std::size_t i = 0; i < m_blocks.size(); ++i)
      if (m_pending[i] == 0) return m_blocks[i].get();
    // Nothing more will be written after a failure; the next Push reports it.
    if (m_failed) return nullptr;
    m_changed.wait(lock);
  }
}

bool t_OutputQueue::Push(const std::uint8_t* block) {
  const int index = IndexOf(block);
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_failed || m_queue.size() < kMaxQueued; });
  if (m_failed || index < 0) return false;
  ++m_pending[std::size_t(index)];
  m_queue.push_back(index);
  lock.unlock();
  m_changed.notify_all();
  return true;
}

bool t_OutputQueue::Finish() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [this] { return m_failed || m_queue.empty(); });
  return !m_failed;
}

void t_OutputQueue::Run() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
    if (m_queue.empty()) return;  // stopping, and everything is written
    const int index = m_queue.front();
    lock.unlock();
    // The block stays counted as pending until written, so Acquire leaves it alone.
    const bool written = WriteOutput(m_blocks[std::size_t(index)].get(), m_frameSize);
    if (written) ReportProgress(++m_written, m_total);
    lock.lock();
    m_queue.pop_front();
    --m_pending[std::size_t(index)];
    if (!written) {
      m_failed = true;
      for (int queued : m_queue) --m_pending[std::size_t(queued)];
      m_queue.clear();
    }
    m_changed.notify_all();
  }
}

}  // namespace n_pov::n_proxy
