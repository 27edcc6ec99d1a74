#include "cli/encode_command.h"

#include <algorithm>
#include <thread>

#include "cli/absolute_path.h"
#include "cli/command_preamble.h"
#include "cli/console.h"
#include "cli/dry_run_output.h"
#include "cli/json_text.h"
#include "cli/presets_command.h"
#include "cli/progress_view.h"
#include "cli/summary_text.h"
#include "engine/source_walk.h"
#include "engine/task_queue.h"
#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

namespace {

std::string Usage() {
  return "usage: kivo-encoder [encode] [CONFIG.xml ...] [OPTIONS] PATH ...\n"
         "\n"
         "Encodes every source named or found below a named folder, once per chosen preset, in\n"
         "preset order.\n" +
         SourceKindsHelp() +
         "Results go beside each source, named after it and the preset's suffix. Below a folder,\n"
         "a file named like a result of a loaded preset (NAME_SUFFIX.mp4) is taken for an earlier\n"
         "result and left out; named directly, it is encoded. The configuration is loaded as the\n"
         "window program loads it.\n"
         "\n"
         "  --preset NAME  use this preset (repeatable); default: the presets that are on\n"
         "  --log          write a log beside each source (NAME_SUFFIX.log.txt)\n"
         "  --no-log       write no log, whatever the configuration says\n"
         "  --dry-run      probe each source and print the video settings and every tool launch\n"
         "                 a task would make, without encoding\n"
         "  --json         with --dry-run: print a JSON array, one object per task\n"
         "  -j, --jobs N   run up to N tasks at once (default 1; 0: one per processor core);\n"
         "                 two tasks that would write the same result never run together\n"
         "  --help         print this help\n"
         "\n"
         "Ctrl+C aborts the running tasks (their tools are stopped, nothing half-written is "
         "left).\n"
         "exit status: 0 every task done, 1 a task failed, 2 usage error, 3 no usable "
         "configuration,\n"
         "130 interrupted\n";
}

const char kUsageHint[] = "try: kivo-encoder encode --help\n";

struct t_EncodeOptions {
  std::vector<std::wstring> presetNames;
  int logging = -1;  // -1: the configuration's flag
  bool dryRun = false;
  bool json = false;
  unsigned jobs = 1;  // 0: one per core
  std::vector<std::wstring> paths;
};

// More tasks at once than this would gain nothing on any machine the program runs on, and
// each takes a temporary folder of its own (a drive has 99).
constexpr unsigned kMostJobs = 32;

// The number after --jobs / -j; an error text, empty when it is fine.
std::string ParseJobs(const std::wstring& text, unsigned& jobs) {
  const std::string error = "--jobs takes a number from 0 to " + std::to_string(kMostJobs);
  if (text.empty() || text.size() > 3) return error;
  unsigned value = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return error;
    value = value * 10 + static_cast<unsigned>(c - L'0');
  }
  if (value > kMostJobs) return error;
  jobs = value;
  return std::string();
}

// Returns an error text, empty when the arguments are fine.
std::string ParseArguments(const std::vector<std::wstring>& arguments, t_EncodeOptions& options) {
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::wstring& a = arguments[i];
    if (a == L"--preset") {
      if (i + 1 == arguments.size()) return "--preset needs a preset name";
      options.presetNames.push_back(arguments[++i]);
    } else if (a.rfind(L"--preset=", 0) == 0) {
      options.presetNames.push_back(a.substr(9));
    } else if (a == L"--log") {
      options.logging = 1;
    } else if (a == L"--no-log") {
      options.logging = 0;
    } else if (a == L"--dry-run") {
      options.dryRun = true;
    } else if (a == L"--json") {
      options.json = true;
    } else if (a == L"--jobs" || a == L"-j") {
      if (i + 1 == arguments.size()) return "--jobs needs a number";
      if (std::string error = ParseJobs(arguments[++i], options.jobs); !error.empty()) return error;
    } else if (a.rfind(L"--jobs=", 0) == 0 || (a.rfind(L"-j", 0) == 0 && a.size() > 2)) {
      const std::wstring number = a.substr(a[1] == L'j' ? 2 : 7);
      if (std::string error = ParseJobs(number, options.jobs); !error.empty()) return error;
    } else if (a == L"--") {
      options.paths.insert(options.paths.end(),
                           arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else if (IsOption(a)) {
      return "unknown option " + Utf8(a);
    } else if (!n_system::HasExtension(a, L"XML")) {
      // Configuration arguments are read by the loader, from the process's command line.
      options.paths.push_back(a);
    }
  }
  if (options.json && !options.dryRun) return "--json goes with --dry-run";
  if (options.paths.empty()) return "no source file or folder given";
  return std::string();
}

// The chosen presets in the configuration's order.
std::string ChoosePresets(const Configuration& configuration, const t_EncodeOptions& options,
                          std::vector<const Preset*>& chosen) {
  for (const std::wstring& name : options.presetNames) {
    const bool known = std::any_of(configuration.presets.begin(), configuration.presets.end(),
                                   [&](const Preset& p) { return p.name == name; });
    if (!known) {
      std::string names;
      for (const Preset& p : configuration.presets) names += "\n  " + Utf8(p.name);
      return "no preset named \"" + Utf8(name) + "\"; the presets are:" + names;
    }
  }
  for (const Preset& preset : configuration.presets) {
    const bool named = std::find(options.presetNames.begin(), options.presetNames.end(),
                                 preset.name) != options.presetNames.end();
    if (options.presetNames.empty() ? preset.on : named) chosen.push_back(&preset);
  }
  if (chosen.empty()) return "no preset is on in the configuration; choose one with --preset NAME";
  return std::string();
}

// The walk's findings that are no source, on the error stream; false when nothing is left.
bool ReportWalk(const t_SourceWalk& walk, t_CliOutput& output) {
  for (const std::wstring& skipped : walk.skipped) {
    output.Err("kivo-encoder: skipped " + Utf8(skipped) +
               ": not a folder, nor a source file (see kivo-encoder encode --help)\n");
  }
  // One line, not one per file: a folder encoded before holds a result per source and preset.
  if (!walk.results.empty()) {
    const std::size_t more = walk.results.size() - 1;
    output.Err("kivo-encoder: left out " + Utf8(walk.results.front()) +
               (more ? " and " + std::to_string(more) + " more" : std::string()) +
               ": named like a preset's result (name one to encode it)\n");
  }
  for (const std::wstring& skipped : walk.notRegular) {
    output.Err("kivo-encoder: skipped " + Utf8(skipped) +
               ": not a regular file (a FIFO, socket or device)\n");
  }
  if (!walk.sources.empty()) return true;
  output.Err("kivo-encoder: nothing to encode: no source file found\n");
  return false;
}

// Runs the queue until it is dry or interrupted, saying what each task does as it goes.
class t_QueueDriver {
 public:
  t_QueueDriver(TaskQueue& queue, t_ProgressView* view, std::vector<t_DryRunEntry>* plans)
      : queue_(queue), view_(view), plans_(plans), reported_(queue.TaskCount(), false) {}

  // True when interrupted; the running tasks are aborted then.
  bool Run(std::uint32_t tickMs) {
    ShowTasks();  // tasks refused as they were added are over already
    while (!queue_.IsDry()) {
      if (InterruptRequested()) break;
      queue_.Tick();
      ShowTasks();
      queue_.WaitForTools(tickMs);
    }
    // An interrupt that cut short a task's waits (and so failed it) still counts.
    if (!InterruptRequested()) return false;
    std::vector<int> aborted;
    for (int i = 0; i < queue_.TaskCount(); ++i) {
      if (queue_.IsRunning(i)) aborted.push_back(i);
    }
    queue_.Abort();
    for (const int i : aborted) {
      reported_[static_cast<std::size_t>(i)] = true;
      if (view_) view_->Aborted(queue_, i);
    }
    return true;
  }

 private:
  // The tasks that came to their end since the last look, then the running ones. A task
  // before the cursor is over; one after it is when a run has taken it up and let it go.
  void ShowTasks() {
    const int cursorEnd = queue_.CursorIndex() == -1 ? queue_.TaskCount() : queue_.CursorIndex();
    std::vector<int> shown;
    for (int i = 0; i < queue_.TaskCount(); ++i) {
      const std::size_t k = static_cast<std::size_t>(i);
      const Task& t = queue_.TaskAt(i);
      if (reported_[k] || queue_.IsRunning(i)) {
        if (!reported_[k]) shown.push_back(i);
        continue;
      }
      if (i >= cursorEnd && !t.ended) continue;
      reported_[k] = true;
      if (plans_) plans_->push_back({t, t.ended ? queue_.LastPlan() : t_TaskPlan()});
      shown.push_back(i);
    }
    if (view_) view_->Show(queue_, shown);
  }

  TaskQueue& queue_;
  t_ProgressView* view_;
  std::vector<t_DryRunEntry>* plans_;
  std::vector<bool> reported_;  // the task's end was shown
};

}  // namespace

int EncodeCommand(const std::vector<std::wstring>& arguments, const t_ConfigurationSources& sources,
                  const t_EncodeEnvironment& environment, t_CliOutput& output) {
  if (AsksForHelp(arguments)) {
    output.Out(Usage());
    return kExitSuccess;
  }
  t_EncodeOptions options;
  if (const std::string error = ParseArguments(arguments, options); !error.empty()) {
    output.Err("kivo-encoder: " + error + "\n" + kUsageHint);
    return kExitUsage;
  }
  Configuration configuration;
  t_ConfigurationReport report;
  if (!LoadConfigurationOrSay(sources, configuration, report, output)) return kExitNoConfiguration;
  std::vector<const Preset*> presets;
  if (const std::string error = ChoosePresets(configuration, options, presets); !error.empty()) {
    output.Err("kivo-encoder: " + error + "\n");
    return kExitUsage;
  }
  std::vector<std::wstring> paths;
  for (const std::wstring& path : options.paths) paths.push_back(AbsolutePath(path));
  const t_SourceWalk walk = WalkSources(paths, ResultEndingsOf(configuration.presets));
  if (!ReportWalk(walk, output)) return kExitUsage;

  const bool logging = options.logging < 0 ? configuration.logging : options.logging == 1;
  TaskQueue queue(logging);  // a dry run writes no log, but its tool options follow the flag
  for (const std::wstring& source : walk.sources) {
    for (const Preset* preset : presets) queue.AddTask(preset, source);
  }
  queue.SetProbeOnly(options.dryRun);
  // A dry run only probes, one task after another: its plans come out in queue order.
  const unsigned jobs = options.jobs == 0 ? environment.cores : options.jobs;
  if (!options.dryRun) queue.SetParallelTasks(static_cast<int>(jobs));

  t_ProgressView view(output, environment.terminal && !options.dryRun, environment.width);
  std::vector<t_DryRunEntry> plans;
  t_QueueDriver driver(queue, options.dryRun ? nullptr : &view, options.dryRun ? &plans : nullptr);
  const bool interrupted = driver.Run(environment.tickMs);

  if (options.dryRun) {
    output.Out(options.json ? DryRunJson(plans) : DryRunText(plans));
  } else if (environment.terminal) {
    t_TerminalSummary terminal;
    terminal.elapsedSeconds = view.ElapsedSeconds();
    output.Out(SummaryText(queue, interrupted, &terminal));
  } else {
    output.Out(SummaryText(queue, interrupted));
  }
  if (interrupted) return kExitInterrupted;
  for (int i = 0; i < queue.TaskCount(); ++i) {
    if (queue.TaskAt(i).state == kError) return kExitTaskFailed;
  }
  return kExitSuccess;
}

int RunEncodeCommand(const std::vector<std::wstring>& arguments, t_CliOutput& output) {
  t_ConfigurationSources sources = ProcessConfigurationSources();
  t_EncodeEnvironment environment;
  environment.terminal = OutputIsTerminal();
  environment.width = environment.terminal ? TerminalWidth() : 80;
  environment.cores = std::max(1u, std::thread::hardware_concurrency());
  InstallInterruptHandler();
  return EncodeCommand(arguments, sources, environment, output);
}

}  // namespace n_pov
