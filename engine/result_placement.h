// Placing a task's results beside its source all or nothing: either every new file gets its
// result's name, or none does and every older result of those names is as it was.
//
// Three steps. First every finished file is given a hidden name beside its result's name
// (a hard link from the temporary folder; where the drive has none, a rename or a copy). Then
// every older result gets a hidden second name too (a hard link, or a rename aside where the
// drive has no links), so that it can be put back. Only then does each hidden new file take
// its final name by a rename that replaces the older one in one step. A failure anywhere
// undoes what was done so far; the older results' hidden names go only once all is placed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace n_pov {

struct t_ResultMove {
  std::wstring from;  // a finished file in the temporary folder
  std::wstring to;    // its result's name beside the source
};

// What placing does to files, as the engine does it (system/fs.h) or a test fakes it.
class t_PlacementFiles {
 public:
  enum class t_Kept : std::uint8_t { kFailed, kLinked, kMovedAside };

  virtual ~t_PlacementFiles() = default;
  virtual bool Exists(const std::wstring& path) = 0;  // anything of that name, links included
  // Gives the finished file `from` the free name `to` on the result's drive.
  virtual bool Stage(const std::wstring& from, const std::wstring& to) = 0;
  // Gives the older result `path` the free second name `keep`: a hard link, leaving `path`
  // in place, or else a rename. Fails for anything but a file.
  virtual t_Kept Keep(const std::wstring& path, const std::wstring& keep) = 0;
  virtual bool RenameOver(const std::wstring& from, const std::wstring& to) = 0;
  virtual bool Remove(const std::wstring& path) = 0;
  virtual std::uint32_t LastError() = 0;
};

struct t_PlacementOutcome {
  enum class t_Step : std::uint8_t { kNone, kStage, kKeepOlder, kReplace };

  bool placed = false;
  std::vector<std::size_t> replaced;  // the moves whose result replaced an older one, in order
  t_Step failedStep = t_Step::kNone;
  std::size_t failedMove = 0;  // the move that failed, when one did
  std::uint32_t error = 0;     // its system code
  // Hidden names that could not be removed (the undo failed too, or an older result's second
  // name outlived its placing): left for the user to see.
  std::vector<std::wstring> leftovers;
};

// `separator` ends the folder part of the results' names; `processId` keeps two processes'
// hidden names apart.
t_PlacementOutcome PlaceResults(const std::vector<t_ResultMove>& moves, wchar_t separator,
                                std::uint32_t processId, t_PlacementFiles& files);

// The hidden name number `n` of kind `kind` ("part", "old") beside `path`:
// "FOLDER/.kivo-PID-N.KIND". Short, so that a result's name that fits leaves room for it.
std::wstring HiddenName(const std::wstring& path, wchar_t separator, std::uint32_t processId,
                        unsigned n, const wchar_t* kind);

}  // namespace n_pov
