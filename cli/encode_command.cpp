#include "cli/encode_command.h"

#include <algorithm>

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
         "  --help         print this help\n"
         "\n"
         "Ctrl+C aborts the running task (its tools are stopped, nothing half-written is left).\n"
         "exit status: 0 every task done, 1 a task failed, 2 usage error, 3 no usable "
         "configuration,\n"
         "130 interrupted\n";
}

const char kUsageHint[] = "try: kivo-encoder encode --help\n";

struct EncodeOptions {
  std::vector<std::wstring> presetNames;
  int logging = -1;  // -1: the configuration's flag
  bool dryRun = false;
  bool json = false;
  std::vector<std::wstring> paths;
};

// Returns an error text, empty when the arguments are fine.
std::string ParseArguments(const std::vector<std::wstring>& arguments, EncodeOptions& options) {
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
std::string ChoosePresets(const Configuration& configuration, const EncodeOptions& options,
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

}  // namespace

int EncodeCommand(const std::vector<std::wstring>& arguments, const ConfigurationSources& sources,
                  const EncodeEnvironment& environment, CliOutput& output) {
  if (AsksForHelp(arguments)) {
    output.Out(Usage());
    return kExitSuccess;
  }
  EncodeOptions options;
  if (const std::string error = ParseArguments(arguments, options); !error.empty()) {
    output.Err("kivo-encoder: " + error + "\n" + kUsageHint);
    return kExitUsage;
  }
  Configuration configuration;
  ConfigurationReport report;
  if (!LoadConfigurationOrSay(sources, configuration, report, output)) return kExitNoConfiguration;
  std::vector<const Preset*> presets;
  if (const std::string error = ChoosePresets(configuration, options, presets); !error.empty()) {
    output.Err("kivo-encoder: " + error + "\n");
    return kExitUsage;
  }
  std::vector<std::wstring> paths;
  for (const std::wstring& path : options.paths) paths.push_back(AbsolutePath(path));
  const SourceWalk walk = WalkSources(paths, ResultEndingsOf(configuration.presets));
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
  if (walk.sources.empty()) {
    output.Err("kivo-encoder: nothing to encode: no source file found\n");
    return kExitUsage;
  }

  const bool logging = options.logging < 0 ? configuration.logging : options.logging == 1;
  TaskQueue queue(logging);  // a dry run writes no log, but its tool options follow the flag
  for (const std::wstring& source : walk.sources) {
    for (const Preset* preset : presets) queue.AddTask(preset, source);
  }
  queue.SetProbeOnly(options.dryRun);

  ProgressView view(output, environment.terminal && !options.dryRun, environment.width);
  std::vector<DryRunEntry> plans;
  // Tasks refused as they were added are failed already; the cursor passes over them.
  const auto showPassed = [&](int first, int end, const TaskPlan& plan) {
    for (int k = first; k < end; ++k) {
      if (options.dryRun) {
        plans.push_back({queue.TaskAt(k), k == first ? plan : TaskPlan()});
      } else {
        view.Show(queue, k);
      }
    }
  };
  const auto cursorEnd = [&queue] {
    return queue.CursorIndex() == -1 ? queue.TaskCount() : queue.CursorIndex();
  };
  showPassed(0, cursorEnd(), TaskPlan());
  bool interrupted = false;
  while (queue.CursorIndex() != -1) {
    if (InterruptRequested()) {
      interrupted = true;
      break;
    }
    const int index = queue.CursorIndex();
    queue.Tick();
    if (queue.CursorIndex() != index) {
      showPassed(index, cursorEnd(), queue.LastPlan());
      continue;
    }
    if (!options.dryRun) view.Show(queue, index);
    queue.WaitForTools(environment.tickMs);
  }
  // An interrupt that cut short the last task's waits (and so failed it) still counts.
  if (InterruptRequested()) interrupted = true;
  if (interrupted) {
    const int active = queue.ActiveIndex();
    queue.Abort();
    if (active >= 0 && !options.dryRun) view.Aborted(queue, active);
  }

  if (options.dryRun) {
    output.Out(options.json ? DryRunJson(plans) : DryRunText(plans));
  } else if (environment.terminal) {
    TerminalSummary terminal;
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

int RunEncodeCommand(const std::vector<std::wstring>& arguments, CliOutput& output) {
  ConfigurationSources sources = ProcessConfigurationSources();
  EncodeEnvironment environment;
  environment.terminal = OutputIsTerminal();
  environment.width = environment.terminal ? TerminalWidth() : 80;
  InstallInterruptHandler();
  return EncodeCommand(arguments, sources, environment, output);
}

}  // namespace n_pov
