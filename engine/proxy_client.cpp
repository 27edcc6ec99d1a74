// The queue's side of the media proxy: launching it with a request, reading its media-info
// reply and its progress markers. The byte formats are in media_probe.cpp.
#include "engine/error_code.h"
#include "engine/task_run.h"

namespace n_pov {

bool t_TaskRun::SendRequest(std::uint8_t request, const void* payload,
                            std::uint32_t payloadLength) {
  Task& t = Current();
  work_.toolArguments.clear();
  work_.progressReader =
      t_ProxyProgressReader();  // the previous run's cut-off marker stays with it
  work_.proxyEnd = n_system::WaitResult::Running;
  n_system::LaunchOptions options;
  options.inputPipeSize = n_system::kPipeSize;
  options.outputPipeSize = n_system::kPipeSize;
  options.errorPipeSize = n_system::kPipeSize;
  proxy_ = n_system::ChildProcess::Launch(folder_.Tools()[kToolProxy], work_.toolArguments,
                                          &t.sourceFolder, options);
  if (!proxy_->HasProcess()) {
    FailTask(kErrorLaunchProxy, proxy_->lastError);
    return false;
  }
  // The link StartTask made (a script's lies beside it, named relative to the proxy's current
  // folder, the source's folder, so that its relative paths keep working), or the source itself
  // where its drive can make no link.
  const std::string record = BuildProxyRequest(request, work_.proxySource, payload, payloadLength);
  // A proxy that died at once shows up in the next Wait; the write's result adds nothing.
  proxy_->WriteInput(record.data(), record.size());
  return true;
}

void t_TaskRun::ReadMediaInfo() {
  // The proxy has exited, so its whole reply waits in the pipe.
  const std::uint32_t waiting = n_system::BytesWaiting(proxy_->stdoutRead);
  const std::string reply =
      waiting ? n_system::ReadWaitingBytes(proxy_->stdoutRead, waiting) : std::string();
  ParseMediaInfo(reply, work_.media);
}

void t_TaskRun::LogMediaInfo() {
  if (log_.IsOpen()) log_.WriteText(MediaInfoLogText(work_.media));
}

std::optional<std::uint8_t> t_TaskRun::ReadProxyProgress() {
  const std::uint32_t waiting = n_system::BytesWaiting(proxy_->stderrRead);
  if (waiting == 0) return std::nullopt;
  std::wstring text;
  const std::optional<std::uint8_t> progress =
      work_.progressReader.Read(n_system::ReadWaitingBytes(proxy_->stderrRead, waiting), text);
  if (log_.IsOpen() && !text.empty()) log_.Write(L"[avproxy] %s\r\n", text);
  return progress;
}

}  // namespace n_pov
