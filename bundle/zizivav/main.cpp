// The media proxy: one request on standard input, the answer on standard output, log
// text and progress markers on standard error. Exit codes are in jobs.h.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/request.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

namespace {

// The program writes the whole request right after the launch and keeps the pipe open,
// so a request that stops half-way would otherwise block the proxy for ever.
constexpr auto kRequestDeadline = std::chrono::seconds(10);

std::size_t ReadExactly(void* buffer, std::size_t size) {
  auto bytes = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::size_t got = ReadInput(bytes + done, size - done);
    if (got == 0) break;
    done += got;
  }
  return done;
}

class t_RequestWatchdog {
 public:
  t_RequestWatchdog()
      : thread_([this] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_.wait_for(lock, kRequestDeadline, [this] { return finished_; })) {
            LogLine("incomplete request: nothing more arrived on standard input");
            std::_Exit(kExitBadRequest);
          }
        }) {}
  ~t_RequestWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

int Run() {
  PrepareStdio();
  InstallLibraryLog();
  t_Request request;
  std::string error;
  bool ok;
  {
    t_RequestWatchdog watchdog;
    ok = ReadRequest(ReadExactly, request, error);
  }
  if (!ok) {
    LogLine(error);
    return kExitBadRequest;
  }
  AudioStreamInfo audio;
  VideoStreamInfo video;
  t_VideoSettingsBlock settings;
  if ((request.kind == kTransferAudio && !DecodeAudioPayload(request.payload, audio, error)) ||
      (request.kind == kTransferVideo &&
       !DecodeVideoPayload(request.payload, video, settings, error))) {
    LogLine(error);
    return kExitBadRequest;
  }
  const std::unique_ptr<t_Source> source = OpenSourceFile(Utf16ToUtf8(request.path));
  if (!source) return kExitBadSource;
  switch (request.kind) {
    case kProbe: return RunProbe(*source);
    case kTransferAudio: return RunAudioTransfer(*source, audio);
    case kTransferVideo: return RunVideoTransfer(*source, video, settings);
  }
  LogLine("unknown request " + std::to_string(request.kind));
  return kExitBadRequest;
}

}  // namespace

}  // namespace n_pov::n_proxy

int main() { return n_pov::n_proxy::Run(); }
