// A claimed temporary folder with the tools unpacked in it, kept from one task of the process
// to its next: decoding the tool archive is most of what a short task costs. Each task still
// starts in a folder holding nothing but the lock file and the tools, and the tools are checked
// against what was written before they are used again. The queue lets the folder go when it
// runs dry, and with itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/temp_folder.h"
#include "tools/tool_archive.h"

namespace n_pov {

class t_ToolFolder {
 public:
  enum class t_Outcome : std::uint8_t { kReady, kClaimFailed, kUnpackFailed };

  // Makes the folder for `base` (as TempFolderFor gives it, or a sibling) ready for a task:
  // the one held already when it was claimed for the same base, emptied of earlier working
  // files, with any tool that went missing or changed written again; otherwise a new claim,
  // unpacked. kClaimFailed: Claim() says why; kUnpackFailed: the system's code is the last
  // error.
  t_Outcome Prepare(const std::wstring& base);
  // A task is done with the folder: its working files go, the tools stay. A folder that
  // cannot be emptied is let go as a whole.
  void EndTask();
  void Release();  // the folder and the tools go

  bool Held() const { return claim_.Held(); }
  const std::wstring& Folder() const { return claim_.Folder(); }
  const ToolSet& Tools() const { return tools_; }
  const t_TempFolderClaim& Claim() const { return claim_; }

 private:
  t_Outcome Unpacked(bool unpacked);
  std::vector<std::wstring> ToolFileNames() const;

  t_TempFolderClaim claim_;
  std::wstring base_;  // what the held folder was claimed for
  ToolSet tools_;
  t_ToolStamps stamps_;
};

}  // namespace n_pov
