// The one rule that decides what kind of source a name is, and the name of the source's link
// in the temporary folder that follows from it.
#include <gtest/gtest.h>

#include "engine/output_names.h"
#include "engine/source_kind.h"
#include "engine/source_walk.h"
#include "engine/task.h"
#include "system/text.h"

namespace n_pov {
namespace {

struct t_KindCase {
  const wchar_t* path;
  t_SourceFileKind kind;
  const wchar_t* link;  // the link's name in the temporary folder, for linked kinds
};

TEST(SourceKind, EveryFrontEndsNameRuleAndTheLinkName) {
  const t_KindCase cases[] = {
      {L"/v/clip.avi", kSourceAvi, L"src.avi"},
      {L"D:\\v\\Holiday.AvI", kSourceAvi, L"src.avi"},
      {L"x.avi", kSourceAvi, L"src.avi"},  // the shortest name
      {L"/v/x.avs", kSourceAviSynth, nullptr},
      {L"/v/X.AVS", kSourceAviSynth, nullptr},
      {L"/v/phone.mp4", kSourceMedia, L"src.mp4"},
      {L"/v/PHONE.MP4", kSourceMedia, L"src.mp4"},
      {L"/v/a.M4v", kSourceMedia, L"src.m4v"},
      {L"/v/a.mov", kSourceMedia, L"src.mov"},
      {L"/v/a.3GP", kSourceMedia, L"src.3gp"},
      {L"/v/a.mkv", kSourceMedia, L"src.mkv"},
      {L"/v/a.WebM", kSourceMedia, L"src.webm"},
      {L"/v/a.ts", kSourceMedia, L"src.ts"},
      {L"/v/a.m2ts", kSourceMedia, L"src.m2ts"},
      {L"/v/a.MTS", kSourceMedia, L"src.mts"},
      {L"/v/a.mpg", kSourceMedia, L"src.mpg"},
      {L"/v/a.mpeg", kSourceMedia, L"src.mpeg"},
      {L"/v/a.vob", kSourceMedia, L"src.vob"},
      {L"/v/a.flv", kSourceMedia, L"src.flv"},
      {L"/v/a.wmv", kSourceMedia, L"src.wmv"},
      {L"/v/a.asf", kSourceMedia, L"src.asf"},
      {L"/v/a.ogv", kSourceMedia, L"src.ogv"},
      {L"/v/a.b.mkv", kSourceMedia, L"src.mkv"},  // the last extension counts
      {L"/v/a.mkv.part", kSourceKindUnset, nullptr},
      {L"/v/clip.avi.txt", kSourceKindUnset, nullptr},
      {L"/v/clip.mp4.avs", kSourceAviSynth, nullptr},
      {L"/v/clip", kSourceKindUnset, nullptr},  // no extension
      {L"/v/avi", kSourceKindUnset, nullptr},
      {L"/v/clipmp4", kSourceKindUnset, nullptr},  // no dot
      {L"/v/clip.mp", kSourceKindUnset, nullptr},
      {L"/v/clip.mp44", kSourceKindUnset, nullptr},
      {L"/v/clip.wav", kSourceKindUnset, nullptr},
      {L"/v/clip.m2t", kSourceKindUnset, nullptr},
      {L".avi", kSourceKindUnset, nullptr},  // a dotfile has no extension
      {L"/v/.avi", kSourceKindUnset, nullptr},
      {L"D:\\v\\.mkv", kSourceKindUnset, nullptr},
      {L"/v/.ts", kSourceKindUnset, nullptr},
      {L"/v/", kSourceKindUnset, nullptr},
      {L"", kSourceKindUnset, nullptr},
  };
  const Preset preset;
  for (const t_KindCase& c : cases) {
    SCOPED_TRACE(n_system::ToUtf8(c.path));
    EXPECT_EQ(SourceKindOf(c.path), c.kind);
    EXPECT_EQ(IsSourceName(c.path), c.kind != kSourceKindUnset);
    // Task creation and the link follow the same rule.
    EXPECT_EQ(MakeTask(&preset, c.path, true, L'/').sourceKind, c.kind);
    if (c.link) {
      EXPECT_EQ(SourceLinkName(c.path), c.link);
      EXPECT_FALSE(IsScriptKind(c.kind));
    } else if (c.kind == kSourceAviSynth) {
      EXPECT_TRUE(IsScriptKind(c.kind));
    }
  }
}

// The open dialog offers exactly what the rule takes: every pattern is a source name, and every
// extension of the rule is in "All supported".
TEST(SourceKind, OpenDialogPatternsFollowTheRule) {
  const std::wstring supported = SupportedPattern();
  const std::wstring video = VideoFilePattern();
  EXPECT_EQ(supported.rfind(L"*.avi;*.avs;*.mp4;", 0), 0u) << n_system::ToUtf8(supported);
  EXPECT_EQ(video.rfind(L"*.avi;*.mp4;", 0), 0u) << n_system::ToUtf8(video);
  EXPECT_EQ(video.find(L".avs"), std::wstring::npos);
  std::size_t patterns = 0;
  for (std::size_t start = 0; start <= supported.size();) {
    std::size_t end = supported.find(L';', start);
    if (end == std::wstring::npos) end = supported.size();
    const std::wstring pattern = supported.substr(start, end - start);
    SCOPED_TRACE(n_system::ToUtf8(pattern));
    ASSERT_EQ(pattern.rfind(L"*.", 0), 0u);
    EXPECT_TRUE(IsSourceName(L"/v/clip" + pattern.substr(1)));
    ++patterns;
    start = end + 1;
  }
  EXPECT_EQ(patterns, 2 + kMediaExtensionCount);
}

}  // namespace
}  // namespace n_pov
