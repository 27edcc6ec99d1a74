/*
 * Builds queue tasks from source paths and answers the queue's questions about pairs of them:
 * whether two results would share a name, whether two tasks may run at once, and whether a result
 * would overwrite a source. Each name test goes through SamePath, which folds letter case when
 * either task's foldsCase is set.
 */
#include "engine/task.h"

#include <cwctype>

#include "engine/error_code.h"
#include "engine/output_names.h"
#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

// Gives the index just past the last separator, or npos when no name follows it, when a "/" path
// is not absolute, or when any other separator lies before index 2: "/v/clip.avi" gives 3,
// "C:\clip.avi" 3, "\clip.avi" npos.
std::size_t FolderPartEnd(const std::wstring& path, wchar_t separator) {
  const std::size_t last = path.rfind(separator);
  if (last == std::wstring::npos || last + 1 == path.size()) return std::wstring::npos;
  if (separator == L'/') {
    if (path.empty() || path[0] != L'/') return std::wstring::npos;
  } else if (last < 2) {
    return std::wstring::npos;
  }
  return last + 1;
}

Task MakeTask(const Preset* preset, const std::wstring& sourcePath, bool sourceExists,
              wchar_t separator) {
  Task task;
  task.preset = preset;
  task.sourcePath = sourcePath;
  task.sourceExists = sourceExists ? 1 : 0;
  task.sourceKind = SourceKindOf(sourcePath);
  const std::size_t nameBegin = FolderPartEnd(sourcePath, separator);
  // An invalid path leaves sourceFolder, outputName and logPath empty; ClashingTask and
  // ResultReplacesSource then pass the task over.
  if (nameBegin == std::wstring::npos) {
    task.pathInvalid = 1;
    return task;
  }
  task.sourceFolder = sourcePath.substr(0, nameBegin);
  // The stem ends at the last dot of the whole path; a dot in a folder name but none in the
  // file name would reach back before the name, so the name is then kept whole.
  std::size_t dot = sourcePath.rfind(L'.');
  if (dot == std::wstring::npos || dot < nameBegin) dot = sourcePath.size();
  // For "/v/clip.avi" with suffix "_fast": folder "/v/", name "clip_fast", log
  // "/v/clip_fast.log.txt". For "/a.b/clip" the dot at 2 lies before 5, so the name stays "clip".
  task.outputName = sourcePath.substr(nameBegin, dot - nameBegin);
  if (preset) task.outputName += preset->suffix;
  task.logPath = task.sourceFolder + task.outputName + L".log.txt";
  return task;
}

Task MakeTask(const Preset* preset, const std::wstring& sourcePath) {
  const n_system::t_PathKind kind = n_system::KindOf(sourcePath);
  const bool exists = kind != n_system::t_PathKind::kMissing;
  Task task = MakeTask(preset, sourcePath, exists, n_system::kPathSeparator);
  // Only an existing source is asked for its kind and its case rule; a missing one folds case only
  // where the whole platform does.
  task.sourceNotRegular = exists && kind != n_system::t_PathKind::kRegular ? 1 : 0;
  task.foldsCase =
      n_system::kPathsIgnoreCase || (exists && n_system::NameIgnoresCase(sourcePath)) ? 1 : 0;
  return task;
}

// Carries only the fields that come from the path and preset; every other field starts again from
// Task's defaults.
Task RequeuedCopy(const Task& task) {
  Task copy;
  copy.preset = task.preset;
  copy.sourcePath = task.sourcePath;
  copy.sourceFolder = task.sourceFolder;
  copy.outputName = task.outputName;
  copy.logPath = task.logPath;
  copy.sourceKind = task.sourceKind;
  copy.pathInvalid = task.pathInvalid;
  copy.sourceExists = task.sourceExists;
  copy.sourceNotRegular = task.sourceNotRegular;
  copy.foldsCase = task.foldsCase;
  return copy;
}

namespace {

// 0xFF is left as it is too; above Latin-1, towupper decides by the current C locale.
wchar_t FoldedLetter(wchar_t c) {
  if (c < 0x80) return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 0x20) : c;
  // Latin-1's small letters sit 0x20 above their capitals, except the division sign.
  if (c < 0x100) return c >= 0xE0 && c != 0xF7 && c != 0xFF ? static_cast<wchar_t>(c - 0x20) : c;
  return static_cast<wchar_t>(std::towupper(static_cast<std::wint_t>(c)));
}

bool SamePath(const std::wstring& a, const std::wstring& b, bool ignoreCase) {
  if (a.size() != b.size()) return false;
  if (!ignoreCase) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldedLetter(a[i]) != FoldedLetter(b[i])) return false;
  }
  return true;
}

}  // namespace

// Returns the first task not in error whose result stem equals this one's: "/v/clip.avi" and
// "/v/clip.mkv" under one suffix both give "/v/clip_fast". Tasks of the same source, this one
// included, are passed over.
const Task* ClashingTask(const std::vector<Task>& tasks, const Task& task) {
  if (task.pathInvalid) return nullptr;
  const std::wstring stem = task.sourceFolder + task.outputName;
  for (const Task& other : tasks) {
    if (other.state == kError || other.pathInvalid) continue;
    const bool ignoreCase = task.foldsCase || other.foldsCase;
    if (SamePath(other.sourcePath, task.sourcePath, ignoreCase)) continue;
    if (SamePath(other.sourceFolder + other.outputName, stem, ignoreCase)) return &other;
  }
  return nullptr;
}

// Two tasks may not run at once when their result stems match, or when both are scripts in the
// same folder.
bool CanRunTogether(const Task& a, const Task& b) {
  const bool ignoreCase = a.foldsCase || b.foldsCase;
  if (SamePath(a.sourceFolder + a.outputName, b.sourceFolder + b.outputName, ignoreCase)) {
    return false;
  }
  return !(IsScriptKind(a.sourceKind) && IsScriptKind(b.sourceKind) &&
           SamePath(a.sourceFolder, b.sourceFolder, ignoreCase));
}

std::wstring ClashStatusText(const std::wstring& otherSource) {
  return std::wstring(ErrorMessage(kErrorResultClash)) + L": " + otherSource;
}

// A preset with no suffix making ".mp4" gives "/v/clip" + ".mp4", the name of the source
// "/v/clip.mp4". With no preset or no result extension there is nothing to compare.
bool ResultReplacesSource(const Task& task, const std::wstring& sourcePath, bool ignoreCase) {
  if (task.pathInvalid || task.preset == nullptr) return false;
  const std::wstring extension = ResultExtension(*task.preset);
  if (extension.empty()) return false;
  return SamePath(task.sourceFolder + task.outputName + extension, sourcePath, ignoreCase);
}

const Task* ReplacedSourceTask(const std::vector<Task>& tasks, const Task& task) {
  // The task's own source is checked first, then each queued task's; the first source that would
  // be overwritten is returned.
  if (ResultReplacesSource(task, task.sourcePath, task.foldsCase)) return &task;
  for (const Task& other : tasks) {
    if (ResultReplacesSource(task, other.sourcePath, task.foldsCase || other.foldsCase)) {
      return &other;
    }
  }
  return nullptr;
}

std::wstring ReplacedSourceStatusText(const std::wstring& source) {
  return std::wstring(ErrorMessage(kErrorResultReplacesSource)) + L": " + source;
}

}  // namespace n_pov
