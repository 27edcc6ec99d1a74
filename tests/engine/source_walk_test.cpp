// Which sources a dropped or named path yields, on a made-up tree of folders.
#include <gtest/gtest.h>

#include <map>

#include "engine/source_walk.h"
#include "system/text.h"
#include "tests/support/presets.h"

namespace n_pov {
namespace {

// folder -> its entries, in the order a system might list them.
struct t_FakeTree {
  std::map<std::wstring, std::vector<n_system::t_FolderItem>> folders;
  t_SourceWalkFacts Facts(wchar_t separator, bool ignoreCase) const {
    t_SourceWalkFacts facts;
    facts.isFolder = [this](const std::wstring& path) { return folders.count(path) != 0; };
    facts.list = [this](const std::wstring& folder) {
      const auto it = folders.find(folder);
      return it == folders.end() ? std::vector<n_system::t_FolderItem>() : it->second;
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
  t_FakeTree tree;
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

  const t_SourceWalk walk = WalkSources({L"/v"}, {}, tree.Facts(L'/', false));
  const std::vector<std::string> expected = {
      "/v/A.avi", "/v/a.avs", "/v/b.AVI", "/v/clip.avi", "/v/sub/deeper/x.Avs", "/v/sub/z.avi"};
  EXPECT_EQ(Narrow(walk.sources), expected);
  EXPECT_TRUE(walk.skipped.empty());
}

TEST(SourceWalk, LetterCaseFoldsWhereTheFileSystemIgnoresIt) {
  t_FakeTree tree;
  tree.folders[L"D:\\v"] = {{L"b.avi", false, false},
                            {L"A.avi", false, false},
                            {L"c.avi", false, false},
                            {L"temp kivo encoder", true, false}};
  tree.folders[L"D:\\v\\temp kivo encoder"] = {{L"src.avi", false, false}};
  const std::vector<std::string> expected = {"D:\\v\\A.avi", "D:\\v\\b.avi", "D:\\v\\c.avi"};
  EXPECT_EQ(Narrow(WalkSources({L"D:\\v"}, {}, tree.Facts(L'\\', true)).sources), expected);
}

// A FIFO, socket or device with a source's name would hold the proxy for ever: set aside,
// apart from the paths that are skipped for their names.
TEST(SourceWalk, EntriesThatAreNoRegularFilesAreSetAside) {
  t_FakeTree tree;
  tree.folders[L"/v"] = {{L"b.avi", false, false, false},
                         {L"fifo.avi", false, false, true},
                         {L"sock.AVS", false, true, true},  // a link to a socket
                         {L"pipe", false, false, true},     // no source name: not mentioned
                         {L"a.avs", false, false, false}};
  const t_SourceWalk walk = WalkSources({L"/v", L"/x/named.avi"}, {}, tree.Facts(L'/', false));
  const std::vector<std::string> sources = {"/v/a.avs", "/v/b.avi", "/x/named.avi"};
  const std::vector<std::string> notRegular = {"/v/fifo.avi", "/v/sock.AVS"};
  EXPECT_EQ(Narrow(walk.sources), sources);
  EXPECT_EQ(Narrow(walk.notRegular), notRegular);
  EXPECT_TRUE(walk.skipped.empty());
}

TEST(SourceWalk, NamedPathsKeepTheirOrderAndNonSourcesAreSkipped) {
  t_FakeTree tree;
  tree.folders[L"/linked"] = {{L"in.avi", false, false}};  // a named folder is walked, link or not
  const t_SourceWalk walk = WalkSources(
      {L"/x/missing.AVS", L"/x/readme.txt", L"/linked", L"/x/a.avi"}, {}, tree.Facts(L'/', false));
  const std::vector<std::string> sources = {"/x/missing.AVS", "/linked/in.avi", "/x/a.avi"};
  EXPECT_EQ(Narrow(walk.sources), sources);
  EXPECT_EQ(Narrow(walk.skipped), std::vector<std::string>{"/x/readme.txt"});
}

// Media files are sources like AVI files; a walk leaves out what the loaded presets made
// before (their suffix, then their result's extension), but not a file named directly.
TEST(SourceWalk, EarlierResultsAreLeftOutOfFoldersOnly) {
  const std::vector<Preset> presets = {
      n_test::t_TestPreset(L"fast"),                                 // "_fast" + ".mp4"
      n_test::t_TestPreset(L"h265").Suffix(L"_normal.h265"),         // "_normal.h265" + ".mp4"
      n_test::t_TestPreset(L"raw").Suffix(L"_raw").Muxer(kNoMuxer),  // streams: no source names
      n_test::t_TestPreset(L"bare").Suffix(L""),                     // would take every .mp4
  };
  const std::vector<t_ResultEnding> endings = ResultEndingsOf(presets);
  t_FakeTree tree;
  tree.folders[L"/v"] = {{L"clip.avi", false, false},
                         {L"clip_fast.mp4", false, false},
                         {L"clip_normal.h265.mp4", false, false},
                         {L"phone.MOV", false, false},
                         {L"phone.mp4", false, false},
                         {L"phone_fast.mkv", false, false},  // not the result's extension
                         {L"phone_raw.mp4", false, false},   // a raw preset wrote no .mp4
                         {L"_fast.mp4", false, false},       // nothing before the suffix
                         {L"clip_fast.0.264", false, false},
                         {L"clip_FAST.mp4", false, false},
                         {L"sub", true, false}};
  tree.folders[L"/v/sub"] = {{L"old_fast.mp4", false, false}, {L"old.webm", false, false}};
  const t_SourceWalk walk =
      WalkSources({L"/v", L"/x/named_fast.mp4"}, endings, tree.Facts(L'/', false));
  const std::vector<std::string> sources = {
      "/v/_fast.mp4",     "/v/clip.avi",     "/v/clip_FAST.mp4",
      "/v/phone.MOV",     "/v/phone.mp4",    "/v/phone_fast.mkv",
      "/v/phone_raw.mp4", "/v/sub/old.webm", "/x/named_fast.mp4"};
  const std::vector<std::string> results = {"/v/clip_fast.mp4", "/v/clip_normal.h265.mp4",
                                            "/v/sub/old_fast.mp4"};
  EXPECT_EQ(Narrow(walk.sources), sources);
  EXPECT_EQ(Narrow(walk.results), results);
  EXPECT_TRUE(walk.skipped.empty());

  // Where the file system ignores letter case, so does the result test.
  t_FakeTree folding;
  folding.folders[L"D:\\v"] = {{L"clip_FAST.MP4", false, false}, {L"clip.avi", false, false}};
  const t_SourceWalk folded = WalkSources({L"D:\\v"}, endings, folding.Facts(L'\\', true));
  EXPECT_EQ(Narrow(folded.sources), std::vector<std::string>{"D:\\v\\clip.avi"});
  EXPECT_EQ(Narrow(folded.results), std::vector<std::string>{"D:\\v\\clip_FAST.MP4"});
}

}  // namespace
}  // namespace n_pov
