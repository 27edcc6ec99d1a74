// Drives the real Windows tools the way a task does: through ChildProcess (no shell), with
// the engine's own request records and command lines. Probe, every audio stream through the
// proxy into the AAC encoder, every pass of the first video stream through the proxy into
// the chosen encoder, then the muxer. The checks of the result are made from Linux with
// ffprobe (wintools.py); this program reports what it ran and what each tool returned.
//
//   wintools_chain TOOLS\ SOURCE WORK\ ENCODER_ROW PASSES BIT_DEPTH MAX_WIDTH MAX_HEIGHT
//
// Output lines: "command <row> <arguments>", "exit <what> <code>", "timing <what> <frames>
// <milliseconds>", "settings <width> <height> <depth>", "source-frames <n>", "output <path>".
// Exit code 0 when every tool ended with 0 and the probe was accepted.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/configuration.h"
#include "app/video_settings.h"
#include "system/child_process.h"
#include "engine/command_lines.h"
#include "engine/media_probe.h"
#include "engine/output_names.h"
#include "system/text.h"
#include "tools/tool_archive.h"

namespace n_pov {
namespace {

using t_Clock = std::chrono::steady_clock;

std::string Narrow(const std::wstring& text) { return n_system::ToUtf8(text); }

long long MillisecondsSince(t_Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t_Clock::now() - start).count();
}

// Tool output that nobody reads would fill its pipe and stall the tool.
void Drain(n_system::t_PipeHandle pipe, std::string* keep) {
  if (pipe == n_system::kNoPipe) return;
  if (std::uint32_t n = n_system::BytesWaiting(pipe)) {
    std::string bytes = n_system::ReadWaitingBytes(pipe, n);
    if (keep) *keep += bytes;
  }
}

struct t_Outcome {
  n_system::WaitResult result = n_system::WaitResult::Running;
  std::uint32_t exitCode = 0;
  std::string error;  // the tool's standard error, for the report
};

// Polls the proxy and the tool it feeds (either may be null) until both have ended.
void RunTogether(n_system::ChildProcess* proxy, t_Outcome& proxyOutcome,
                 n_system::ChildProcess* tool, t_Outcome& toolOutcome) {
  if (!proxy) proxyOutcome.result = n_system::WaitResult::Succeeded;
  if (!tool) toolOutcome.result = n_system::WaitResult::Succeeded;
  while (proxyOutcome.result == n_system::WaitResult::Running ||
         toolOutcome.result == n_system::WaitResult::Running) {
    if (proxy && proxyOutcome.result == n_system::WaitResult::Running) {
      proxyOutcome.result = proxy->Wait(0);
      Drain(proxy->stderrRead, &proxyOutcome.error);
      proxyOutcome.exitCode = proxy->exitCode;
    }
    if (tool && toolOutcome.result == n_system::WaitResult::Running) {
      toolOutcome.result = tool->Wait(0);
      Drain(tool->stdoutRead, nullptr);
      Drain(tool->stderrRead, &toolOutcome.error);
      toolOutcome.exitCode = tool->exitCode;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (proxy) Drain(proxy->stderrRead, &proxyOutcome.error);
  if (tool) Drain(tool->stderrRead, &toolOutcome.error);
}

std::unique_ptr<n_system::ChildProcess> LaunchProxy(const std::wstring& tools, std::uint8_t request,
                                                    const std::wstring& source, const void* payload,
                                                    std::uint32_t length) {
  n_system::LaunchOptions options;
  options.inputPipeSize = options.outputPipeSize = options.errorPipeSize = n_system::kPipeSize;
  auto proxy =
      n_system::ChildProcess::Launch(tools + kToolNames[kToolProxy], L"", nullptr, options);
  if (proxy->HasProcess()) {
    const std::string record = BuildProxyRequest(request, source, payload, length);
    proxy->WriteInput(record.data(), record.size());
  }
  return proxy;
}

std::unique_ptr<n_system::ChildProcess> LaunchTool(const std::wstring& tools, std::size_t row,
                                                   const std::wstring& arguments,
                                                   n_system::t_PipeHandle input) {
  std::printf("command %u %s\n", static_cast<unsigned>(row), Narrow(arguments).c_str());
  n_system::LaunchOptions options;
  options.inputHandle = input;
  options.outputPipeSize = options.errorPipeSize = n_system::kPipeSize;
  return n_system::ChildProcess::Launch(tools + kToolNames[row], arguments, nullptr, options);
}

bool Report(const char* what, const t_Outcome& outcome) {
  const bool ok = outcome.result == n_system::WaitResult::Succeeded && outcome.exitCode == 0;
  std::printf("exit %s %u\n", what, static_cast<unsigned>(outcome.exitCode));
  if (!ok) std::printf("stderr of %s:\n%s\n", what, outcome.error.c_str());
  return ok;
}

// The last progress marker in a proxy's error output, 255 when there was none.
unsigned LastProgress(const std::string& error) {
  for (std::size_t i = error.size(); i-- > 1;) {
    if (static_cast<unsigned char>(error[i - 1]) == kProgressMarker) {
      return static_cast<unsigned char>(error[i]);
    }
  }
  return 255;
}

int Run(const std::vector<std::wstring>& args) {
  if (args.size() != 8) {
    std::fprintf(stderr,
                 "usage: wintools_chain TOOLS\\ SOURCE WORK\\ ENCODER_ROW PASSES BIT_DEPTH "
                 "MAX_WIDTH MAX_HEIGHT\n");
    return 2;
  }
  const std::wstring& tools = args[0];
  const std::wstring& source = args[1];
  const std::wstring& work = args[2];

  Preset preset;
  preset.name = L"wintools";
  preset.encoderTool = static_cast<t_EncoderTool>(std::stoul(args[3]));
  preset.passCount = static_cast<std::uint8_t>(std::stoul(args[4]));
  preset.bitDepth = static_cast<std::uint8_t>(std::stoul(args[5]));
  preset.maxWidth = std::stoul(args[6]);
  preset.maxHeight = std::stoul(args[7]);
  preset.baseBitrate = 600;
  preset.maxBitrate = 1500;
  preset.resizeMethod = t_ResizeMethod::kLanczos;
  preset.muxerTool = kMuxerMp4;
  preset.audioCmd = L" -q 0.4";
  const bool x264 = IsX264Tool(preset.encoderTool);
  preset.videoCmd = x264 ? L" --preset superfast" : L" --preset ultrafast";
  preset.muxCmd = L" --optimize-pd";

  // Probe.
  auto proxy = LaunchProxy(tools, kProbe, source, nullptr, 0);
  if (!proxy->HasProcess()) {
    std::printf("cannot launch the proxy: error %u\n", static_cast<unsigned>(proxy->lastError));
    return 1;
  }
  t_Outcome probe, none;
  // The reply is a few dozen bytes: it waits in the pipe until the proxy has ended.
  RunTogether(proxy.get(), probe, nullptr, none);
  if (!Report("probe", probe)) return 1;
  const std::uint32_t waiting = n_system::BytesWaiting(proxy->stdoutRead);
  t_MediaInfo media;
  ParseMediaInfo(waiting ? n_system::ReadWaitingBytes(proxy->stdoutRead, waiting) : std::string(),
                 media);
  proxy.reset();
  if (const std::optional<ErrorCode> refusal = CheckMediaInfo(media, preset)) {
    std::printf("probe refused: error code %u\n", static_cast<unsigned>(*refusal));
    return 1;
  }
  std::printf("source-frames %llu\n",
              static_cast<unsigned long long>(media.video.front().frameCount));

  bool ok = true;
  std::vector<std::wstring> audioFiles;
  for (std::size_t k = 0; k < media.audio.size(); ++k) {
    audioFiles.push_back(AudioFileName(work, k));
    const auto start = t_Clock::now();
    proxy = LaunchProxy(tools, kTransferAudio, source, &media.audio[k], sizeof(AudioStreamInfo));
    auto tool = LaunchTool(tools, kToolAudioEncoder, AudioCommandLine(preset, audioFiles.back()),
                           proxy->stdoutRead);
    t_Outcome feed, encode;
    RunTogether(proxy.get(), feed, tool.get(), encode);
    std::printf("timing audio%u %llu %lld\n", static_cast<unsigned>(k),
                static_cast<unsigned long long>(media.audio[k].sampleCount),
                MillisecondsSince(start));
    ok = Report("audio-proxy", feed) && LastProgress(feed.error) == 100 && ok;
    ok = Report("audio-encoder", encode) && ok;
  }

  const VideoStreamInfo& stream = media.video.front();
  const VideoSettings settings = DeriveVideoSettings(stream, preset);
  std::printf("settings %u %u %u\n", static_cast<unsigned>(settings.outputWidth),
              static_cast<unsigned>(settings.outputHeight),
              static_cast<unsigned>(settings.bitDepth));
  std::vector<std::wstring> videoFiles{VideoFileName(work, stream, preset.encoderTool)};
  for (std::uint8_t pass = 1; pass <= preset.passCount; ++pass) {
    std::uint8_t payload[sizeof(VideoStreamInfo) + 16];
    std::memcpy(payload, &stream, sizeof(VideoStreamInfo));
    std::memcpy(payload + sizeof(VideoStreamInfo), &settings, 16);
    const auto start = t_Clock::now();
    proxy = LaunchProxy(tools, kTransferVideo, source, payload, sizeof payload);
    const t_VideoPass videoPass{pass, false, work + kStatsFileName, videoFiles.back(), L"NUL"};
    auto tool =
        LaunchTool(tools, preset.encoderTool, VideoCommandLine(preset, settings, stream, videoPass),
                   proxy->stdoutRead);
    t_Outcome feed, encode;
    RunTogether(proxy.get(), feed, tool.get(), encode);
    std::printf("timing video-pass%u %llu %lld\n", static_cast<unsigned>(pass),
                static_cast<unsigned long long>(stream.frameCount), MillisecondsSince(start));
    ok = Report("video-proxy", feed) && LastProgress(feed.error) == 100 && ok;
    ok = Report("video-encoder", encode) && ok;
  }

  const std::wstring output = work + kMuxOutputName;
  auto muxer =
      LaunchTool(tools, kToolMuxer,
                 MuxCommandLine(preset, videoFiles, media.video, audioFiles, media.audio, output),
                 n_system::kNoPipe);
  t_Outcome mux;
  RunTogether(nullptr, none, muxer.get(), mux);
  ok = Report("muxer", mux) && ok;
  std::printf("output %s\n", Narrow(output).c_str());
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace n_pov

int wmain(int argc, wchar_t** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  return n_pov::Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
