// Placing results all or nothing, on a file system kept in a map: every step of every result
// made to fail in turn, on drives with and without hard links.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "engine/result_placement.h"

namespace n_pov {
namespace {

constexpr std::uint32_t kInjected = 4242;
constexpr std::uint32_t kPid = 7;

// Names to contents; "<folder>" stands for a folder.
using t_Tree = std::map<std::wstring, std::string>;

class t_FakeFiles final : public t_PlacementFiles {
 public:
  // Says whether the operation `op` on `name` (its target, or the file staged) fails.
  using t_Failure = std::function<bool(const std::string& op, const std::wstring& name)>;

  t_FakeFiles(t_Tree tree, bool links, t_Failure failure)
      : tree(std::move(tree)), links_(links), failure_(std::move(failure)) {}

  bool Exists(const std::wstring& path) override { return tree.count(path) != 0; }
  bool Stage(const std::wstring& from, const std::wstring& to) override {
    if (Fails("stage", from) || Taken(to)) return false;
    tree[to] = tree.at(from);
    if (!links_) tree.erase(from);  // a rename out of the temporary folder
    return true;
  }
  t_Kept Keep(const std::wstring& path, const std::wstring& keep) override {
    if (Fails("keep", path) || Taken(keep)) return t_Kept::kFailed;
    if (tree.at(path) == "<folder>") {
      error_ = 21;
      return t_Kept::kFailed;
    }
    tree[keep] = tree.at(path);
    if (links_) return t_Kept::kLinked;
    tree.erase(path);
    return t_Kept::kMovedAside;
  }
  bool RenameOver(const std::wstring& from, const std::wstring& to) override {
    if (Fails("rename", to) || !tree.count(from)) return false;
    tree[to] = tree.at(from);
    tree.erase(from);
    return true;
  }
  bool Remove(const std::wstring& path) override {
    if (Fails("remove", path)) return false;
    return tree.erase(path) != 0;
  }
  std::uint32_t LastError() override { return error_; }

  t_Tree tree;

 private:
  bool Fails(const std::string& op, const std::wstring& name) {
    if (!failure_ || !failure_(op, name)) return false;
    error_ = kInjected;
    return true;
  }
  bool Taken(const std::wstring& name) {
    if (!tree.count(name)) return false;
    error_ = 17;
    return true;
  }

  bool links_;
  t_Failure failure_;
  std::uint32_t error_ = 0;
};

// Two video streams and one audio stream; the first video and the audio had older results.
const std::vector<t_ResultMove> kMoves = {
    {L"/t/v0.264", L"/s/c_p.0.264"},
    {L"/t/v1.264", L"/s/c_p.1.264"},
    {L"/t/a0.aac", L"/s/c_p.0.aac"},
};

t_Tree Before() {
  return {{L"/t/v0.264", "new v0"},    {L"/t/v1.264", "new v1"},    {L"/t/a0.aac", "new a0"},
          {L"/s/c_p.0.264", "old v0"}, {L"/s/c_p.0.aac", "old a0"}, {L"/s/c.avi", "source"}};
}

// The source's folder without the temporary folder's files.
t_Tree Beside(const t_Tree& tree) {
  t_Tree beside;
  for (const auto& [name, content] : tree) {
    if (name.rfind(L"/s/", 0) == 0) beside[name] = content;
  }
  return beside;
}

TEST(ResultPlacement, EveryResultReplacesItsOlderOneAndNothingHiddenStays) {
  for (const bool links : {true, false}) {
    t_FakeFiles files(Before(), links, nullptr);
    const t_PlacementOutcome outcome = PlaceResults(kMoves, L'/', kPid, files);
    ASSERT_TRUE(outcome.placed) << links;
    EXPECT_EQ(outcome.replaced, (std::vector<std::size_t>{0, 2}));
    EXPECT_TRUE(outcome.leftovers.empty());
    const t_Tree expected = {{L"/s/c_p.0.264", "new v0"},
                             {L"/s/c_p.1.264", "new v1"},
                             {L"/s/c_p.0.aac", "new a0"},
                             {L"/s/c.avi", "source"}};
    EXPECT_EQ(Beside(files.tree), expected) << links;
  }
}

TEST(ResultPlacement, AnyFailingStepLeavesTheOlderResultsAsTheyWere) {
  struct t_Case {
    std::string op;
    std::wstring name;  // the file the step works on
    t_PlacementOutcome::t_Step step;
    std::size_t move;
  };
  using t_Step = t_PlacementOutcome::t_Step;
  const t_Case cases[] = {
      {"stage", L"/t/v0.264", t_Step::kStage, 0},
      {"stage", L"/t/v1.264", t_Step::kStage, 1},
      {"stage", L"/t/a0.aac", t_Step::kStage, 2},
      {"keep", L"/s/c_p.0.264", t_Step::kKeepOlder, 0},
      {"keep", L"/s/c_p.0.aac", t_Step::kKeepOlder, 2},
      {"rename", L"/s/c_p.0.264", t_Step::kReplace, 0},
      {"rename", L"/s/c_p.1.264", t_Step::kReplace, 1},
      {"rename", L"/s/c_p.0.aac", t_Step::kReplace, 2},
  };
  for (const bool links : {true, false}) {
    for (const t_Case& c : cases) {
      SCOPED_TRACE(c.op + " " + std::string(c.name.begin(), c.name.end()) +
                   (links ? " with links" : " without links"));
      // Once: the undo that follows may use the same name and must work.
      bool fired = false;
      t_FakeFiles files(Before(), links, [&](const std::string& op, const std::wstring& name) {
        if (fired || op != c.op || name != c.name) return false;
        return fired = true;
      });
      const t_PlacementOutcome outcome = PlaceResults(kMoves, L'/', kPid, files);
      EXPECT_FALSE(outcome.placed);
      EXPECT_EQ(outcome.failedStep, c.step);
      EXPECT_EQ(outcome.failedMove, c.move);
      EXPECT_EQ(outcome.error, kInjected);
      EXPECT_TRUE(outcome.replaced.empty());
      EXPECT_TRUE(outcome.leftovers.empty());
      EXPECT_EQ(Beside(files.tree), Beside(Before()));
    }
  }
}

TEST(ResultPlacement, AFolderInAResultsPlaceStopsAllBeforeAnyIsReplaced) {
  t_Tree tree = Before();
  tree[L"/s/c_p.1.264"] = "<folder>";
  t_FakeFiles files(tree, true, nullptr);
  const t_PlacementOutcome outcome = PlaceResults(kMoves, L'/', kPid, files);
  EXPECT_FALSE(outcome.placed);
  EXPECT_EQ(outcome.failedStep, t_PlacementOutcome::t_Step::kKeepOlder);
  EXPECT_EQ(outcome.failedMove, 1u);
  EXPECT_EQ(outcome.error, 21u);
  EXPECT_EQ(Beside(files.tree), Beside(tree));
  EXPECT_EQ(files.tree.at(L"/t/v0.264"), "new v0");  // linked, not taken away
}

TEST(ResultPlacement, HiddenNamesOfOthersAreSkippedAndWhatCannotBeUndoneIsReported) {
  t_Tree tree = Before();
  tree[L"/s/.kivo-7-0.part"] = "another machine's";
  // The last result cannot take its name: the two before it are undone.
  bool fired = false;
  t_FakeFiles files(tree, false, [&fired](const std::string& op, const std::wstring& name) {
    if (fired || op != "rename" || name != L"/s/c_p.0.aac") return false;
    return fired = true;
  });
  t_PlacementOutcome outcome = PlaceResults(kMoves, L'/', kPid, files);
  EXPECT_FALSE(outcome.placed);
  EXPECT_EQ(files.tree.at(L"/s/.kivo-7-0.part"), "another machine's");
  EXPECT_EQ(Beside(files.tree), Beside(tree));

  // Now the undo of the first result fails too: its older file stays under its hidden name.
  bool undoing = false;
  t_FakeFiles stuck(Before(), false, [&undoing](const std::string& op, const std::wstring& name) {
    if (!undoing && op == "rename" && name == L"/s/c_p.0.aac") return undoing = true;
    return undoing && op == "rename" && name == L"/s/c_p.0.264";
  });
  outcome = PlaceResults(kMoves, L'/', kPid, stuck);
  EXPECT_FALSE(outcome.placed);
  ASSERT_EQ(outcome.leftovers.size(), 1u);
  EXPECT_EQ(stuck.tree.at(outcome.leftovers[0]), "old v0");
  EXPECT_EQ(outcome.leftovers[0].rfind(L"/s/.kivo-7-", 0), 0u);
}

TEST(ResultPlacement, HiddenNamesLieBesideTheResult) {
  EXPECT_EQ(HiddenName(L"/s/clip_p.mp4", L'/', 42, 3, L"part"), L"/s/.kivo-42-3.part");
  EXPECT_EQ(HiddenName(L"D:\\v\\clip_p.mp4", L'\\', 9, 0, L"old"), L"D:\\v\\.kivo-9-0.old");
  EXPECT_EQ(HiddenName(L"clip_p.mp4", L'/', 1, 1, L"part"), L".kivo-1-1.part");
}

}  // namespace
}  // namespace n_pov
