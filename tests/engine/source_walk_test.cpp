// Which sources a dropped or named path yields, on a made-up tree of folders.
#include <gtest/gtest.h>

#include <map>

#include "engine/source_walk.h"
#include "system/text.h"

namespace n_pov {
namespace {

// folder -> its entries, in the order a system might list them.
struct FakeTree {
  std::map<std::wstring, std::vector<FolderEntry>> folders;
  SourceWalkFacts Facts(wchar_t separator, bool ignoreCase) const {
    SourceWalkFacts facts;
    facts.isFolder = [this](const std::wstring& path) { return folders.count(path) != 0; };
    facts.list = [this](const std::wstring& folder) {
      const auto it = folders.find(folder);
      return it == folders.end() ? std::vector<FolderEntry>() : it->second;
    };
    facts.separator = separator;
    facts.ignoreCase = ignoreCase;
    return facts;
  }
};

std::vector<std::string> Narrow(const std::vector<std::wstring>& paths) {
  std::vector<std::string> narrow;
  for (const std::wstring& p : paths) narrow.push_back(n_system::ToUtf8(p));
  return narrow;
}

TEST(SourceWalk, FoldersInNameOrderWithoutLinksOrTemporaryFolders) {
  FakeTree tree;
  tree.folders[L"/v"] = {{L"sub", true, false},
                         {L"b.AVI", false, false},
                         {L"notes.txt", false, false},
                         {L"a.avs", false, false},
                         {L"TEMP Kivo Encoder", true, false},
                         {L"TEMP Kivo Encoder 3", true, false},
                         {L"up", true, true},         // a link to "/": would never end
                         {L"clip.avi", false, true},  // a linked file is a source like any other
                         {L"A.avi", false, false}};
  tree.folders[L"/v/sub"] = {{L"z.avi", false, false}, {L"deeper", true, false}};
  tree.folders[L"/v/sub/deeper"] = {{L"x.Avs", false, false}};
  tree.folders[L"/v/TEMP Kivo Encoder"] = {{L"src.avi", false, false}};
  tree.folders[L"/v/TEMP Kivo Encoder 3"] = {{L"src.avi", false, false}};
  tree.folders[L"/v/up"] = {{L"v", true, false}};

  const SourceWalk walk = WalkSources({L"/v"}, tree.Facts(L'/', false));
  const std::vector<std::string> expected = {
      "/v/A.avi", "/v/a.avs", "/v/b.AVI", "/v/clip.avi", "/v/sub/deeper/x.Avs", "/v/sub/z.avi"};
  EXPECT_EQ(Narrow(walk.sources), expected);
  EXPECT_TRUE(walk.skipped.empty());
}

TEST(SourceWalk, LetterCaseFoldsWhereTheFileSystemIgnoresIt) {
  FakeTree tree;
  tree.folders[L"D:\\v"] = {{L"b.avi", false, false},
                            {L"A.avi", false, false},
                            {L"c.avi", false, false},
                            {L"temp kivo encoder", true, false}};
  tree.folders[L"D:\\v\\temp kivo encoder"] = {{L"src.avi", false, false}};
  const std::vector<std::string> expected = {"D:\\v\\A.avi", "D:\\v\\b.avi", "D:\\v\\c.avi"};
  EXPECT_EQ(Narrow(WalkSources({L"D:\\v"}, tree.Facts(L'\\', true)).sources), expected);
}

// A FIFO, socket or device with a source's name would hold the proxy for ever: set aside,
// apart from the paths that are skipped for their names.
TEST(SourceWalk, EntriesThatAreNoRegularFilesAreSetAside) {
  FakeTree tree;
  tree.folders[L"/v"] = {{L"b.avi", false, false, false},
                         {L"fifo.avi", false, false, true},
                         {L"sock.AVS", false, true, true},  // a link to a socket
                         {L"pipe", false, false, true},     // no source name: not mentioned
                         {L"a.avs", false, false, false}};
  const SourceWalk walk = WalkSources({L"/v", L"/x/named.avi"}, tree.Facts(L'/', false));
  const std::vector<std::string> sources = {"/v/a.avs", "/v/b.avi", "/x/named.avi"};
  const std::vector<std::string> notRegular = {"/v/fifo.avi", "/v/sock.AVS"};
  EXPECT_EQ(Narrow(walk.sources), sources);
  EXPECT_EQ(Narrow(walk.notRegular), notRegular);
  EXPECT_TRUE(walk.skipped.empty());
}

TEST(SourceWalk, NamedPathsKeepTheirOrderAndNonSourcesAreSkipped) {
  FakeTree tree;
  tree.folders[L"/linked"] = {{L"in.avi", false, false}};  // a named folder is walked, link or not
  const SourceWalk walk = WalkSources(
      {L"/x/missing.AVS", L"/x/readme.txt", L"/linked", L"/x/a.avi"}, tree.Facts(L'/', false));
  const std::vector<std::string> sources = {"/x/missing.AVS", "/linked/in.avi", "/x/a.avi"};
  EXPECT_EQ(Narrow(walk.sources), sources);
  EXPECT_EQ(Narrow(walk.skipped), std::vector<std::string>{"/x/readme.txt"});
  EXPECT_TRUE(IsSourceName(L"x.AvI"));
  EXPECT_FALSE(IsSourceName(L"x.avi.txt"));
  EXPECT_FALSE(IsSourceName(L"avi"));
}

}  // namespace
}  // namespace n_pov
