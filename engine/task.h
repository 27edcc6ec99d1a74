// One queue entry and its state code, and how a task is made from a preset and a path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "engine/error_code.h"
#include "engine/source_kind.h"
#include "engine/task_steps.h"

namespace n_pov {

// Stored as one byte; the window shows state names by this code (string ids 104 + code).
enum TaskState : std::uint8_t {
  kPending = 0,
  kPaused = 1,
  kProcessing = 2,
  kDone = 3,
  kError = 4,
};

struct Task {
  const Preset* preset = nullptr;  // not owned; the configuration outlives the queue
  std::wstring sourcePath;
  std::wstring sourceFolder;  // up to and including the last path separator
  std::wstring outputName;    // source stem + preset suffix
  std::wstring logPath;
  std::wstring statusText;  // stage text while running, error message after a failure
  std::wstring resultPath;  // first output file after success
  t_SourceFileKind sourceKind = kSourceKindUnset;
  TaskState state = kPending;
  std::uint8_t progress = 0;  // 0..100
  std::uint8_t pathInvalid = 0;
  std::uint8_t sourceExists = 0;
  std::uint8_t sourceNotRegular = 0;  // exists, but is a folder, FIFO, socket or device
  std::uint8_t foldsCase = 0;         // its folder finds names in any letter case
  std::uint8_t logRequested = 0;
  std::uint8_t logFailed = 0;   // the log asked for could not be opened or lost a write
  std::uint32_t logError = 0;   // the system's code of that failure
  std::int64_t startTime = 0;   // seconds since the Unix epoch, 0 = never started
  std::int64_t finishTime = 0;  // set when the task ends done or failed
  // Why it failed (state error): the ErrorCode and its detail, as the status text shows them.
  ErrorCode errorCode = kErrorUnknown;
  std::uint32_t errorDetail = 0;
  t_TaskSteps steps;              // where the running task stands
  std::uint64_t resultBytes = 0;  // after success: the size of every result file together
  std::uint32_t resultFiles = 0;  // and how many there are
  std::uint8_t ended = 0;         // a run took the task up and has ended (done, failed, aborted)
  std::uint32_t serial = 0;       // given by the queue: names the task wherever it moves
};

// Where a source path's file name starts, by the platform's rule for a usable folder part:
// Windows wants a backslash that is not the last character and stands at index 2 or later
// (so "C:\" is the shortest folder); POSIX wants an absolute path whose last '/' is not its
// last character. Returns the index just after the separator, or npos when unusable.
std::size_t FolderPartEnd(const std::wstring& path, wchar_t separator);

// A pending task for `sourcePath` under `preset`; reads the file system once (does the source
// exist, is it a regular file, does its folder ignore letter case), never opening the source.
Task MakeTask(const Preset* preset, const std::wstring& sourcePath);
// The same, with the existence already known; no file-system access (for tests and callers that
// know).
Task MakeTask(const Preset* preset, const std::wstring& sourcePath, bool sourceExists,
              wchar_t separator);

// A fresh pending copy for running the same job again.
Task RequeuedCopy(const Task& task);

// The first of `tasks` that would write its results under `task`'s names from another source,
// or nullptr. Results are compared by their common stem (source folder + output name): the log
// always has it, and which stream files a raw-stream preset writes is known only after probing.
// Failed tasks wrote nothing and count for nothing; done ones count, since the new task would
// overwrite what they made. Names are compared without letter case when either folder
// ignores it.
const Task* ClashingTask(const std::vector<Task>& tasks, const Task& task);

// Whether two tasks may run at the same time: not when they would write under the same names
// (the same source under the same preset: results, log), nor two scripts of one folder (each
// reads its script through the same link beside it).
bool CanRunTogether(const Task& a, const Task& b);

// The status text of a task refused for a clash with `otherSource`'s task.
std::wstring ClashStatusText(const std::wstring& otherSource);

// The task of `tasks` whose source `task`'s result would replace, or nullptr; `task` itself
// counts when it is among them, and so does its own source (a media file whose result has its
// very name). Only an MP4 result can have a source's name: raw streams' names carry a stream
// number and a stream extension. Every task counts, whatever its state: its source is a
// user's file all the same.
const Task* ReplacedSourceTask(const std::vector<Task>& tasks, const Task& task);
bool ResultReplacesSource(const Task& task, const std::wstring& sourcePath, bool ignoreCase);

// The status text of a task refused because its result would replace `source`.
std::wstring ReplacedSourceStatusText(const std::wstring& source);

}  // namespace n_pov
