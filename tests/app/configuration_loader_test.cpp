// The three sources in their order, with real files: the last .xml argument first, then
// the file beside the program, then the embedded default; a broken source is passed over.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "tests/support/scratch_folder.h"

namespace n_pov {
namespace {

using n_test::t_ScratchFolder;

// Builds a minimal document holding one preset named presetName, with suffix "_" plus the name, a
// chosen logging value and the video command "--crf 1".
std::string Document(const std::string& presetName, const char* logging = "0") {
  return std::string("<?xml version=\"1.0\"?><kivo_encoder logging=\"") + logging +
         "\"><presets><preset name=\"" + presetName + "\" suffix=\"_" + presetName +
         "\" on=\"1\"><hint quality=\"1\" compression=\"1\" speed=\"1\" streaming=\"1\"/>"
         "<video bit_depth=\"8\" pass_count=\"1\" base_bitrate=\"0\" max_bitrate=\"0\" "
         "max_width=\"0\" "
         "max_height=\"0\" cmd=\"--crf 1\"/></preset></presets></kivo_encoder>";
}

// Parses as XML, but its single preset has no hint or video element and on="yes", so it is dropped
// and the report reads "its only preset was dropped". The logging="1" here must never reach the
// result. kMalformed is not well-formed XML at all.
const std::string kNoValidPreset =
    "<kivo_encoder logging=\"1\"><presets><preset name=\"broken\" suffix=\"_b\" "
    "on=\"yes\"/></presets></kivo_encoder>";
const std::string kMalformed = "<kivo_encoder><presets><preset name=\"x\"</presets>";

// Holds a scratch folder and a set of sources. arguments[0] stands for the program's own path,
// which the loader never tries. The file beside the program is not created until a case writes it.
class t_Sources {
 public:
  t_Sources() {
    sources.arguments = {folder.File(L"program")};
    sources.besideProgram = folder.File(L"Kivo Encoder.config.xml");
    Embed(Document("embedded"));
  }
  // The bytes are kept in a member so the begin and end pointers stay valid while this object
  // lives. Calling it again re-points both.
  void Embed(const std::string& bytes) {
    embedded_ = bytes;
    sources.embeddedBegin = reinterpret_cast<const std::uint8_t*>(embedded_.data());
    sources.embeddedEnd = sources.embeddedBegin + embedded_.size();
  }
  // Each call appends a path, so the most recent file is the last argument, and the last argument
  // wins.
  std::wstring Argument(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = folder.Write(name, bytes);
    sources.arguments.push_back(path);
    return path;
  }
  // Loads, and returns the winner's first preset name or "(none)".
  std::wstring Load() {
    // Configuration and report are reset on every call so that attempts from an earlier load do
    // not pile up. The second load, with no report, must pick a winner with the same number of
    // presets.
    configuration = Configuration();
    report = t_ConfigurationReport();
    if (!LoadConfigurationFrom(sources, configuration, &report)) return L"(none)";
    Configuration plain;
    EXPECT_TRUE(LoadConfigurationFrom(sources, plain, nullptr));
    EXPECT_EQ(plain.presets.size(), configuration.presets.size());
    return configuration.presets.at(0).name;
  }

  t_ScratchFolder folder;
  t_ConfigurationSources sources;
  Configuration configuration;
  t_ConfigurationReport report;

 private:
  std::string embedded_;
};

// With b last it wins at the first attempt. Once b is malformed, a wins on the second attempt and
// the first one reports the XML error. Once b is deleted, the read failure is reported in the
// system's wording, with the trailing period trimmed.
TEST(ConfigurationLoader, LastXmlArgumentWinsAndEarlierOnesAreFallbacks) {
  t_Sources s;
  s.Argument(L"a.xml", Document("a"));
  const std::wstring b = s.Argument(L"b.xml", Document("b"));
  EXPECT_EQ(s.Load(), L"b");
  ASSERT_EQ(s.report.attempts.size(), 1u);
  EXPECT_EQ(s.report.attempts[0].location, b);
  EXPECT_EQ(static_cast<int>(s.report.attempts[0].kind), static_cast<int>(t_SourceKind::kArgument));

  s.folder.Write(L"b.xml", kMalformed);
  EXPECT_EQ(s.Load(), L"a");
  ASSERT_EQ(s.report.attempts.size(), 2u);
  EXPECT_EQ(s.report.attempts[0].FailureText().rfind(L"is not well-formed XML: ", 0), 0u)
      << testing::PrintToString(s.report.attempts[0].FailureText());

  std::filesystem::remove(s.folder.Path() / "b.xml");
  EXPECT_EQ(s.Load(), L"a");
  EXPECT_EQ(s.report.attempts[0].FailureText(), L"could not be read: File was not found");
}

// The ".xml" ending is matched without regard to case ("upper.XmL"). Other endings, a bare ".xml"
// and the program path are not attempted, so upper wins at the first attempt. When only the
// program path is left and no beside file exists, the embedded presets win.
TEST(ConfigurationLoader, OnlyArgumentsEndingInXmlAreTried) {
  t_Sources s;
  s.sources.arguments[0] =
      s.folder.Write(L"program.xml", Document("program"));  // the program itself
  s.Argument(L"upper.XmL", Document("upper"));
  s.Argument(L"text.txt", Document("text"));
  s.sources.arguments.push_back(L".xml");
  s.sources.arguments.push_back(L"source.avi");
  EXPECT_EQ(s.Load(), L"upper");
  EXPECT_EQ(s.report.attempts.size(), 1u);

  s.sources.arguments.resize(1);
  EXPECT_EQ(s.Load(), L"embedded");
}

// The logging check shows that a rejected source leaves none of its settings behind. An empty
// beside file counts as an attempt that was never parsed.
TEST(ConfigurationLoader, FileBesideTheProgramComesBeforeTheEmbeddedDefault) {
  t_Sources s;
  s.folder.Write(L"Kivo Encoder.config.xml", Document("beside"));
  EXPECT_EQ(s.Load(), L"beside");
  EXPECT_EQ(static_cast<int>(s.report.Winner()->kind),
            static_cast<int>(t_SourceKind::kBesideProgram));

  // A broken file beside the program is passed over in silence: the embedded presets appear.
  s.folder.Write(L"Kivo Encoder.config.xml", kNoValidPreset);
  EXPECT_EQ(s.Load(), L"embedded");
  EXPECT_FALSE(s.configuration.logging) << "the broken file's logging flag must not leak";
  ASSERT_EQ(s.report.attempts.size(), 2u);
  EXPECT_EQ(s.report.attempts[0].FailureText(), L"its only preset was dropped");
  ASSERT_EQ(s.report.attempts[0].document.dropped.size(), 1u);
  EXPECT_EQ(s.report.attempts[0].document.dropped[0].name, L"broken");
  EXPECT_EQ(static_cast<int>(s.report.Winner()->kind), static_cast<int>(t_SourceKind::kEmbedded));

  s.folder.Write(L"Kivo Encoder.config.xml", "");
  EXPECT_EQ(s.Load(), L"embedded");
  EXPECT_FALSE(s.report.attempts[0].parsed);
}

// The five attempts are the folder, the empty file, the binary file, the absent beside file and
// the embedded default. Each one before the embedded default must fail with a reason.
TEST(ConfigurationLoader, UnreadableSourcesAreSkipped) {
  t_Sources s;
  std::filesystem::create_directory(s.folder.Path() / "folder.xml");
  s.sources.arguments.push_back(s.folder.File(L"folder.xml"));
  s.Argument(L"empty.xml", "");
  s.Argument(L"binary.xml", std::string("\0\xff\xfe\x01<", 5));
  EXPECT_EQ(s.Load(), L"embedded");
  EXPECT_EQ(s.report.attempts.size(), 5u);
  for (std::size_t i = 0; i + 1 < s.report.attempts.size(); ++i) {
    EXPECT_FALSE(s.report.attempts[i].Succeeded());
    EXPECT_FALSE(s.report.attempts[i].FailureText().empty());
  }
}

// Each byte is widened to a little-endian 16-bit unit, except the UTF-8 pair C3 A9, which joins
// into one unit: 0xC0 | (0xA9 & 0x3F) = 0xE9, the é. The same text must load both without and with
// an FF FE mark.
TEST(ConfigurationLoader, Utf16FilesLoadWithAndWithoutByteOrderMark) {
  const std::string text = Document("wide\xC3\xA9");  // "wideé" in UTF-8
  std::string withoutMark;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned code = static_cast<unsigned char>(text[i]);
    if (code == 0xC3) {
      code = 0xC0 | (static_cast<unsigned char>(text[++i]) & 0x3F);  // the one two-byte letter
    }
    withoutMark.push_back(static_cast<char>(code & 0xFF));
    withoutMark.push_back(static_cast<char>(code >> 8));
  }
  t_Sources s;
  s.Argument(L"le.xml", withoutMark);
  EXPECT_EQ(s.Load(), L"wide\x00E9");
  s.folder.Write(L"le.xml", "\xFF\xFE" + withoutMark);
  EXPECT_EQ(s.Load(), L"wide\x00E9");
}

// The attempts run argument, beside file, embedded data, and all three fail. The passed
// configuration then keeps its logging true and its empty presets. The report is reused without a
// reset, so the later check reads only its last attempt.
TEST(ConfigurationLoader, NoSourceLeavesTheConfigurationUntouched) {
  t_Sources s;
  s.sources.embeddedBegin = s.sources.embeddedEnd = nullptr;
  s.folder.Write(L"Kivo Encoder.config.xml", kMalformed);
  s.Argument(L"a.xml", kNoValidPreset);
  Configuration configuration;
  configuration.logging = true;
  t_ConfigurationReport report;
  EXPECT_FALSE(LoadConfigurationFrom(s.sources, configuration, &report));
  EXPECT_TRUE(configuration.logging);
  EXPECT_TRUE(configuration.presets.empty());
  EXPECT_EQ(report.Winner(), nullptr);
  ASSERT_EQ(report.attempts.size(), 3u);
  EXPECT_EQ(report.attempts[0].FailureText(), L"its only preset was dropped");
  EXPECT_EQ(report.attempts[1].FailureText().rfind(L"is not well-formed XML", 0), 0u);
  EXPECT_EQ(report.attempts[2].FailureText(), L"the program carries no embedded configuration");

  s.Embed("<kivo_encoder/>");
  EXPECT_FALSE(LoadConfigurationFrom(s.sources, configuration, &report));
  EXPECT_EQ(report.attempts.back().FailureText(), L"kivo_encoder has no presets element");
}

}  // namespace
}  // namespace n_pov
