#include "engine/task.h"

#include "system/file.h"
#include "system/fs.h"

namespace n_pov {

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
  task.sourceKind = n_system::HasExtension(sourcePath, L"AVI") ? kSourceAvi : kSourceAviSynth;
  const std::size_t nameBegin = FolderPartEnd(sourcePath, separator);
  if (nameBegin == std::wstring::npos) {
    task.pathInvalid = 1;
    return task;
  }
  task.sourceFolder = sourcePath.substr(0, nameBegin);
  // The stem ends at the last dot of the whole path; a dot in a folder name but none in the
  // file name would reach back before the name, so the name is then kept whole.
  std::size_t dot = sourcePath.rfind(L'.');
  if (dot == std::wstring::npos || dot < nameBegin) dot = sourcePath.size();
  task.outputName = sourcePath.substr(nameBegin, dot - nameBegin);
  if (preset) task.outputName += preset->suffix;
  task.logPath = task.sourceFolder + task.outputName + L".log.txt";
  return task;
}

Task MakeTask(const Preset* preset, const std::wstring& sourcePath) {
  return MakeTask(preset, sourcePath, n_system::FileExists(sourcePath), n_system::kPathSeparator);
}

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
  return copy;
}

}  // namespace n_pov
