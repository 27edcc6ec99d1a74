// Unpacking the tool archive (resource 106) into a task's temporary folder.
#include <cstring>

#include "system/file.h"
#include "tools/archive_image.h"
#include "tools/tool_archive.h"
#include "tools/tool_unpacker.h"

namespace n_pov {

bool UnpackToolArchive(n_system::t_ByteRange archive, ToolSet& tools, const std::wstring& folder,
                       const std::wstring& programFolder) {
  try {
    n_system::t_PageBuffer image;
    t_ToolBytesTable files;
    if (!ReadToolArchive(archive.begin, archive.end, image, files)) return false;

    tools.resize(kToolCount);
    n_system::t_File file;  // one object writes all eleven files in turn
    for (std::size_t i = 0; i < kToolCount; ++i) {
      tools[i] = programFolder + kToolNames[i];
      // Only existence counts: a user copy (or a folder of that name) is not opened here.
      if (i < kUserOverridableTools && n_system::FileExists(tools[i])) continue;
      tools[i] = folder + kToolNames[i];
      file.name = tools[i];
      file.Open();
      // Sizing through MapWrite leaves exactly size bytes, whatever was there before.
      const n_system::t_MutableRange view = file.MapWrite(files[i].size, file.Size(), 0);
      if (files[i].size != 0) std::memcpy(view.begin, files[i].begin, files[i].size);
      file.Close();
      if (!MakeToolRunnable(tools[i])) return false;
    }
    return true;
  } catch (...) {
    // t_BadOperation, the overflow error, or an allocation failure (the image, a path).
    return false;
  }
}

bool UnpackTools(ToolSet& tools, const std::wstring& folder) {
  try {
    const auto loaded = n_system::LoadRcData(kToolArchiveResourceId);
    // A missing or empty resource comes back as an empty range.
    if (loaded.second.begin == nullptr) return false;
    return UnpackToolArchive(loaded.second, tools, folder, n_system::ModuleFolder());
  } catch (...) {
    return false;
  }
}

}  // namespace n_pov
