// Unpacking the tool archive (resource 106) into a task's temporary folder.
#include <algorithm>
#include <cstring>

#include "system/file.h"
#include "system/fs.h"
#include "tools/archive_image.h"
#include "tools/tool_archive.h"
#include "tools/tool_unpacker.h"

namespace n_pov {

namespace {

// One copy into the view, in slices: the image's pages behind each slice go back to the
// system at once, so the image and the views never hold the same bytes together and the
// program's peak stays near the image's size instead of near twice the largest tool's.
constexpr std::size_t kCopySlice = static_cast<std::size_t>(1) << 20;

void CopyFromImage(std::uint8_t* to, const std::uint8_t* from, std::size_t size,
                   n_system::t_PageBuffer& image) {
  for (std::size_t done = 0; done < size;) {
    const std::size_t slice = std::min(kCopySlice, size - done);
    std::memcpy(to + done, from + done, slice);
    done += slice;
    image.Discard(0, static_cast<std::size_t>(from - image.Data()) + done);
  }
}

}  // namespace

bool UnpackToolArchive(n_system::t_ByteRange archive, ToolSet& tools, const std::wstring& folder,
                       const std::wstring& programFolder, t_ToolStamps* stamps,
                       const std::vector<bool>& rows) {
  try {
    n_system::t_PageBuffer image;
    t_ToolBytesTable files;
    if (!ReadToolArchive(archive.begin, archive.end, image, files)) return false;

    tools.resize(kToolCount);
    if (stamps) stamps->resize(kToolCount);
    n_system::t_File file;  // one object writes all eleven files in turn
    for (std::size_t i = 0; i < kToolCount; ++i) {
      if (!rows.empty() && (i >= rows.size() || !rows[i])) continue;
      tools[i] = programFolder + kToolNames[i];
      if (stamps) (*stamps)[i] = t_ToolStamp();
      // Only existence counts: a user copy (or a folder of that name) is not opened here.
      if (i < kUserOverridableTools && n_system::FileExists(tools[i])) continue;
      tools[i] = folder + kToolNames[i];
      file.name = tools[i];
      file.Open();
      // Sizing through MapWrite leaves exactly size bytes, whatever was there before.
      const n_system::t_MutableRange view = file.MapWrite(files[i].size, file.Size(), 0);
      CopyFromImage(view.begin, files[i].begin, files[i].size, image);
      // Taken from the written view: the image's pages are gone by now.
      if (stamps) (*stamps)[i] = {true, files[i].size, ToolChecksum(view.begin, files[i].size)};
      file.Close();
      if (!MakeToolRunnable(tools[i])) return false;
    }
    return true;
  } catch (const n_system::t_File::t_BadOperation& failure) {
    // The caller reports the system's code: the one the failed call gave (a full disk, say),
    // not whatever the clean-up on the way here left behind.
    n_system::SetLastSystemError(failure.systemError);
    return false;
  } catch (...) {
    // The overflow error, or an allocation failure (the image, a path).
    return false;
  }
}

bool UnpackTools(ToolSet& tools, const std::wstring& folder, t_ToolStamps* stamps,
                 const std::vector<bool>& rows) {
  try {
    const auto loaded = n_system::LoadRcData(kToolArchiveResourceId);
    // A missing or empty resource comes back as an empty range.
    if (loaded.second.begin == nullptr) return false;
    return UnpackToolArchive(loaded.second, tools, folder, n_system::ModuleFolder(), stamps, rows);
  } catch (...) {
    return false;
  }
}

}  // namespace n_pov
