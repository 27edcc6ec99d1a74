// kivo-encoder probe PATH [--json]: the media proxy's description of one source, as the
// task log gives it, and whether the encoder would take it.
#include "cli/absolute_path.h"
#include "cli/cli_command.h"
#include "cli/command_preamble.h"
#include "cli/console.h"
#include "cli/json_text.h"
#include "engine/error_code.h"
#include "engine/source_kind.h"
#include "engine/task_queue.h"
#include "system/file.h"
#include "system/fs.h"
#include "system/text.h"

namespace n_pov {

namespace {

std::string Usage() {
  return "usage: kivo-encoder probe PATH [--json]\n"
         "\n"
         "Asks the media proxy what the source file PATH holds and prints its streams as the\n"
         "task log describes them, and whether an encode would accept the source.\n" +
         SourceKindsHelp() +
         "\n"
         "  --json    print one JSON object\n"
         "  --help    print this help\n"
         "\n"
         "exit status: 0 an encode would accept the source, 1 the proxy could not read it or an\n"
         "encode would refuse it, 2 usage error, 130 interrupted\n";
}

std::string Number(std::uint64_t value) { return std::to_string(value); }

std::string VideoJson(const VideoStreamInfo& s) {
  return "{\"streamNumber\": " + Number(s.streamNumber) + ", \"width\": " + Number(s.width) +
         ", \"height\": " + Number(s.height) + ", \"bitsPerSample\": " + Number(s.bitsPerSample) +
         ", \"colorSpace\": " + Number(s.colorSpace) +
         ", \"subsampling\": " + Number(s.subsampling) +
         ", \"fpsNumerator\": " + Number(s.fpsNumerator) +
         ", \"fpsDenominator\": " + Number(s.fpsDenominator) +
         ", \"frameCount\": " + Number(s.frameCount) +
         ", \"supported\": " + (IsUnsupportedVideo(s) ? "false" : "true") + "}";
}

std::string AudioJson(const AudioStreamInfo& a) {
  return "{\"streamNumber\": " + Number(a.streamNumber) + ", \"channels\": " + Number(a.channels) +
         ", \"bitsPerSample\": " + Number(a.bitsPerSample) +
         ", \"sampleKind\": " + Number(static_cast<unsigned>(a.sampleKind)) +
         ", \"sampleRate\": " + Number(a.sampleRate) +
         ", \"sampleCount\": " + Number(a.sampleCount) +
         ", \"supported\": " + (IsUnsupportedAudio(a) ? "false" : "true") + "}";
}

// The log's CR LF line ends become the console's LF.
std::string ConsoleText(const std::wstring& logText) {
  std::wstring text;
  for (wchar_t c : logText) {
    if (c != L'\r') text += c;
  }
  return Utf8(text);
}

struct t_ProbeArguments {
  bool json = false;
  std::wstring path;
};

// False with the usage error written.
bool ParseProbeArguments(const std::vector<std::wstring>& arguments, t_ProbeArguments& parsed,
                         t_CliOutput& output) {
  for (const std::wstring& a : arguments) {
    if (a == L"--json") {
      parsed.json = true;
    } else if (IsOption(a)) {
      output.Err("kivo-encoder probe: unknown option " + Utf8(a) +
                 "\ntry: kivo-encoder probe --help\n");
      return false;
    } else if (parsed.path.empty()) {
      parsed.path = a;
    } else {
      output.Err("kivo-encoder probe: one source at a time\ntry: kivo-encoder probe --help\n");
      return false;
    }
  }
  if (parsed.path.empty() || !IsSourceName(parsed.path)) {
    output.Err("kivo-encoder probe: name one source file\ntry: kivo-encoder probe --help\n");
    return false;
  }
  return true;
}

// The most accepting colour format, so the checks only drop streams no preset could take.
Preset ProbePreset() {
  Preset preset;
  preset.name = L"probe";
  preset.suffix = L"_probe";
  preset.passCount = 1;
  preset.bitDepth = 8;
  preset.encoderTool = kEncoderX264_8;
  preset.muxerTool = kMuxerMp4;
  return preset;
}

// Runs the queue's one task to its end; false, with the queue cleaned up, when interrupted.
bool RunToEnd(TaskQueue& queue) {
  while (queue.CursorIndex() != -1) {
    if (InterruptRequested()) {
      queue.Abort();
      return false;
    }
    queue.Tick();
    if (queue.CursorIndex() != -1) n_system::SleepMilliseconds(10);
  }
  // An interrupt that cut the task short (its temporary folder's retries end at once) is an
  // interrupt, not the task's own failure.
  return !InterruptRequested();
}

std::string ProbeJson(const Task& task, const t_TaskPlan& plan, const std::wstring& error) {
  std::string out = "{\"source\": " + JsonString(task.sourcePath) + ", \"error\": ";
  out += error.empty() ? std::string("null") : JsonString(error);
  if (plan.probed) {
    out += ", \"video\": [";
    for (std::size_t i = 0; i < plan.reported.video.size(); ++i) {
      out += (i ? ", " : "") + VideoJson(plan.reported.video[i]);
    }
    out += "], \"audio\": [";
    for (std::size_t i = 0; i < plan.reported.audio.size(); ++i) {
      out += (i ? ", " : "") + AudioJson(plan.reported.audio[i]);
    }
    out += "]";
  } else {
    out += ", \"video\": null, \"audio\": null";
  }
  return out + "}\n";
}

std::string ProbeText(const Task& task, const t_TaskPlan& plan, const std::wstring& error) {
  std::string out = Utf8(task.sourcePath) + "\n";
  if (plan.probed) out += ConsoleText(MediaInfoLogText(plan.reported));
  out += error.empty() ? "an encode would accept this source\n" : "error: " + Utf8(error) + "\n";
  return out;
}

}  // namespace

int RunProbeCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output) {
  if (AsksForHelp(arguments)) {
    output.Out(Usage());
    return kExitSuccess;
  }
  t_ProbeArguments parsed;
  if (!ParseProbeArguments(arguments, parsed, output)) return kExitUsage;

  const Preset preset = ProbePreset();
  // Interrupted, the probe ends as an encode does: the queue's clean-up stops the proxy and
  // removes the source link and the temporary folder.
  InstallInterruptHandler();
  TaskQueue queue(false);
  queue.SetProbeOnly(true);
  queue.AddTask(&preset, AbsolutePath(parsed.path));
  if (!RunToEnd(queue)) {
    output.Err("kivo-encoder probe: interrupted\n");
    return kExitInterrupted;
  }
  const Task& task = queue.TaskAt(0);
  const t_TaskPlan& plan = queue.LastPlan();
  const std::wstring error = task.state == kError ? task.statusText : std::wstring();
  if (parsed.json) {
    output.Out(ProbeJson(task, plan, error));
  } else {
    const std::string text = ProbeText(task, plan, error);
    (plan.probed ? output.Out(text) : output.Err(text));
  }
  return plan.probed && error.empty() ? kExitSuccess : kExitTaskFailed;
}

}  // namespace n_pov
