// Every input kept from fuzzing, and a few generated monsters, read as a configuration:
// no crash, no hang, no broken rule.
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/configuration_report.h"
#include "document_check.h"

namespace n_pov {
namespace {

// Passes the string's bytes on unchanged. An empty result means no rule broke; any other text
// names the first rule that did.
std::string Check(const std::string& bytes) {
  return n_fuzzing::CheckDocument(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  bytes.size());
}

// Only regular files directly in the KIVO_FUZZ_CORPUS folder are replayed. Each is read whole in
// binary mode, so NUL bytes and stray encodings reach the reader just as they were kept.
TEST(ConfigurationCorpus, EveryKeptInputReadsWithoutBreakingARule) {
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(KIVO_FUZZ_CORPUS)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(Check(bytes), "") << entry.path().filename().string();
    ++files;
  }
  // At least 10 files are required, so a nearly empty corpus cannot pass with almost nothing
  // checked.
  EXPECT_GE(files, 10u) << "the corpus folder was not found or is nearly empty: "
                        << KIVO_FUZZ_CORPUS;
}

// A small preset the reader accepts. It ends in "</preset>", whose 9 characters the nesting test
// counts on when it inserts text.
const char kPreset[] =
    "<preset name=\"p\" suffix=\"_p\" on=\"1\"><hint quality=\"1\" compression=\"2\" speed=\"3\" "
    "streaming=\"0\"/>"
    "<video bit_depth=\"8\" pass_count=\"1\" base_bitrate=\"0\" max_bitrate=\"0\" max_width=\"0\" "
    "max_height=\"0\" "
    "cmd=\"--crf 20\"/></preset>";

std::string Repeat(const std::string& text, std::size_t count) {
  std::string out;
  out.reserve(text.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// A million nested levels would exhaust the stack of any code that recursed once per level,
// whether parsing the tree or freeing it.
TEST(ConfigurationCorpus, DeepNestingIsParsedAndFreedWithoutRecursion) {
  const std::size_t depth = 1000000;
  // Nested inside a preset element, inside the presets element and as the whole document.
  const std::string deep = Repeat("<a>", depth) + Repeat("</a>", depth);
  // Inserting at size() - 9 puts the nesting just before "</preset>", inside the preset element.
  EXPECT_EQ(Check("<kivo_encoder><presets>" +
                  std::string(kPreset).insert(std::string(kPreset).size() - 9, deep) +
                  "</presets></kivo_encoder>"),
            "");
  EXPECT_EQ(Check("<kivo_encoder><presets>" + deep + kPreset + "</presets></kivo_encoder>"), "");
  EXPECT_EQ(Check(deep), "");
  // Elements that are never closed fail to load, so CheckDocument returns empty without reading
  // anything.
  EXPECT_EQ(Check(Repeat("<kivo_encoder>", depth)), "");  // never closed: malformed
  EXPECT_EQ(Check(Repeat("<presets>", depth)), "");

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(L"<kivo_encoder><presets/></kivo_encoder>"));
  // The same through the loader's own buffer path.
  ASSERT_TRUE(document.load_buffer(deep.data(), deep.size()));
}

TEST(ConfigurationCorpus, HugeDocumentsLoadInReasonableTime) {
  const auto start = std::chrono::steady_clock::now();
  const std::size_t presets = 100000;
  const std::string many =
      "<kivo_encoder><presets>" + Repeat(kPreset, presets) + "</presets></kivo_encoder>";
  pugi::xml_document document;
  ASSERT_TRUE(document.load_buffer(many.data(), many.size()));
  Configuration configuration;
  ASSERT_TRUE(ReadConfiguration(document, configuration));
  EXPECT_EQ(configuration.presets.size(), presets);

  // One attribute of 4 MiB of spaces and one option: normalising is linear.
  const std::string wide = std::string(kPreset).replace(std::string(kPreset).find("--crf 20"), 8,
                                                        std::string(4u << 20, ' ') + "--crf 20");
  // The option is preceded by 4 MiB (4u << 20) of spaces. A normaliser that rescanned the rest of
  // the text at each space would take quadratic time here.
  EXPECT_EQ(Check("<kivo_encoder><presets>" + wide + "</presets></kivo_encoder>"), "");

  // Thousands of attributes on one element: look-ups walk them, nothing more.
  std::string attributes;
  for (int i = 0; i < 50000; ++i) attributes += " x" + std::to_string(i) + "=\"1\"";
  std::string crowded = kPreset;
  // "<preset" is 7 characters long, so the attributes, each starting with a space, go in just
  // before name=.
  crowded.insert(std::string("<preset").size(), attributes);
  EXPECT_EQ(Check("<kivo_encoder><presets>" + crowded + "</presets></kivo_encoder>"), "");

  // The elapsed time covers every load above, so a single slow step anywhere fails the 60-second
  // limit.
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
          .count();
  EXPECT_LT(seconds, 60) << "reading large documents should not take minutes";
}

}  // namespace
}  // namespace n_pov
