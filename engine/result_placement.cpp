#include "engine/result_placement.h"

namespace n_pov {

namespace {

// Our own names are only ever left by a process that died; a few taken ones are skipped.
constexpr unsigned kNameAttempts = 1000;

using t_Step = t_PlacementOutcome::t_Step;
using t_Kept = t_PlacementFiles::t_Kept;

struct t_Placing {
  std::wstring staged;  // the new file's hidden name, once it has it
  std::wstring kept;    // the older result's hidden name, once it has it
  t_Kept keptAs = t_Kept::kFailed;
  bool committed = false;  // the new file has the result's name
};

class t_Placer {
 public:
  t_Placer(const std::vector<t_ResultMove>& moves, wchar_t separator, std::uint32_t processId,
           t_PlacementFiles& files)
      : moves_(moves),
        separator_(separator),
        processId_(processId),
        files_(files),
        placing_(moves.size()) {}

  t_PlacementOutcome Run() {
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      const std::wstring name = FreeName(moves_[i].to, L"part");
      if (!files_.Stage(moves_[i].from, name)) return Fail(t_Step::kStage, i);
      placing_[i].staged = name;
    }
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      if (!files_.Exists(moves_[i].to)) continue;
      const std::wstring name = FreeName(moves_[i].to, L"old");
      const t_Kept kept = files_.Keep(moves_[i].to, name);
      if (kept == t_Kept::kFailed) return Fail(t_Step::kKeepOlder, i);
      placing_[i].kept = name;
      placing_[i].keptAs = kept;
    }
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      if (!files_.RenameOver(placing_[i].staged, moves_[i].to)) return Fail(t_Step::kReplace, i);
      placing_[i].committed = true;
    }
    // All placed: the older results go for good.
    for (std::size_t i = 0; i < moves_.size(); ++i) {
      if (placing_[i].kept.empty()) continue;
      outcome_.replaced.push_back(i);
      Remove(placing_[i].kept);
    }
    outcome_.placed = true;
    return outcome_;
  }

 private:
  t_PlacementOutcome Fail(t_Step step, std::size_t i) {
    outcome_.failedStep = step;
    outcome_.failedMove = i;
    outcome_.error = files_.LastError();
    Undo();
    return outcome_;
  }

  // Back to the names as they were, in the reverse order of the steps.
  void Undo() {
    for (std::size_t i = moves_.size(); i-- > 0;) {
      t_Placing& p = placing_[i];
      const std::wstring& to = moves_[i].to;
      if (p.committed) {
        if (p.kept.empty()) {
          Remove(to);  // our own new file: there was nothing of that name before
        } else if (!files_.RenameOver(p.kept, to)) {
          outcome_.leftovers.push_back(p.kept);
        }
      } else if (p.keptAs == t_Kept::kLinked) {
        Remove(p.kept);
      } else if (p.keptAs == t_Kept::kMovedAside && !files_.RenameOver(p.kept, to)) {
        outcome_.leftovers.push_back(p.kept);
      }
      if (!p.committed && !p.staged.empty()) Remove(p.staged);
    }
  }

  void Remove(const std::wstring& path) {
    if (!files_.Remove(path)) outcome_.leftovers.push_back(path);
  }

  // A hidden name beside `path` that nothing has, ours of this run included.
  std::wstring FreeName(const std::wstring& path, const wchar_t* kind) {
    std::wstring name;
    for (unsigned attempt = 0; attempt < kNameAttempts; ++attempt) {
      name = HiddenName(path, separator_, processId_, next_++, kind);
      if (!files_.Exists(name)) break;
    }
    return name;  // still taken after all attempts: the step fails on it
  }

  const std::vector<t_ResultMove>& moves_;
  const wchar_t separator_;
  const std::uint32_t processId_;
  t_PlacementFiles& files_;
  std::vector<t_Placing> placing_;
  t_PlacementOutcome outcome_;
  unsigned next_ = 0;
};

}  // namespace

t_PlacementOutcome PlaceResults(const std::vector<t_ResultMove>& moves, wchar_t separator,
                                std::uint32_t processId, t_PlacementFiles& files) {
  return t_Placer(moves, separator, processId, files).Run();
}

std::wstring HiddenName(const std::wstring& path, wchar_t separator, std::uint32_t processId,
                        unsigned n, const wchar_t* kind) {
  const std::size_t end = path.rfind(separator);
  const std::wstring folder = end == std::wstring::npos ? std::wstring() : path.substr(0, end + 1);
  return folder + L".kivo-" + std::to_wstring(processId) + L"-" + std::to_wstring(n) + L"." + kind;
}

}  // namespace n_pov
