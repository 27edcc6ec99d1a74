#include "engine/tool_folder.h"

#include <algorithm>

namespace n_pov {

t_ToolFolder::t_Outcome t_ToolFolder::Prepare(const std::wstring& base) {
  if (claim_.Held() && base == base_ && claim_.Empty(ToolFileNames()) == 0) {
    const std::vector<bool> changed = ChangedTools(tools_, stamps_);
    if (std::none_of(changed.begin(), changed.end(), [](bool c) { return c; })) {
      return t_Outcome::kReady;
    }
    return UnpackTools(tools_, claim_.Folder(), &stamps_, changed) ? t_Outcome::kReady
                                                                   : Unpacked(false);
  }
  Release();
  if (!claim_.Claim(base)) return t_Outcome::kClaimFailed;
  base_ = base;
  return Unpacked(UnpackTools(tools_, claim_.Folder(), &stamps_));
}

// A failed unpacking leaves no tool to trust: the task's clean-up lets the folder go with
// whatever was written (not here, where the system's code of the failure must survive).
t_ToolFolder::t_Outcome t_ToolFolder::Unpacked(bool unpacked) {
  if (unpacked) return t_Outcome::kReady;
  tools_.clear();
  stamps_.clear();
  return t_Outcome::kUnpackFailed;
}

void t_ToolFolder::EndTask() {
  if (!claim_.Held()) return;
  if (tools_.empty() || claim_.Empty(ToolFileNames()) != 0) Release();
}

void t_ToolFolder::Release() {
  claim_.Release();
  base_.clear();
  tools_.clear();
  stamps_.clear();
}

// The names of the tools written into the folder (user copies beside the program are not).
std::vector<std::wstring> t_ToolFolder::ToolFileNames() const {
  std::vector<std::wstring> names;
  const std::wstring& folder = claim_.Folder();
  for (std::size_t row = 0; row < stamps_.size() && row < tools_.size(); ++row) {
    if (stamps_[row].written) names.push_back(tools_[row].substr(folder.size()));
  }
  return names;
}

}  // namespace n_pov
