// kivo-encoder --version against what the system and the build say: the system's x264 and
// x265 asked directly, and the FFmpeg libraries the archive packs, by their file names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pipeline_support.h"

namespace n_pov::n_test {
namespace {

namespace fs = std::filesystem;

struct t_Result {
  int status;
  std::string out;
};

// Standard output only; the user's temporary folder is `temp`, so what the run leaves there
// is seen.
t_Result RunVersion(const fs::path& program, const std::string& arguments, const fs::path& temp) {
  t_Result result;
  result.status =
      Shell("TMPDIR=" + Quote(temp) + " " + Quote(program) + " " + arguments + " 2>/dev/null",
            &result.out);
  return result;
}

std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// What the row of a tool says, after its name column.
std::string Row(const std::string& text, const std::string& name) {
  const std::size_t at = text.find("\n  " + name + " ");
  if (at == std::string::npos) return "(no row for " + name + ")";
  std::size_t start = at + 3 + name.size();
  while (start < text.size() && text[start] == ' ') ++start;
  return text.substr(start, text.find('\n', start) - start);
}

std::vector<std::string> PackedLibraries() {
  std::vector<std::string> files;
  std::stringstream list(KIVO_PACKED_FFMPEG_LIBRARIES);
  for (std::string file; std::getline(list, file, '|');) files.push_back(file);
  return files;
}

TEST(Version, SaysWhatTheSystemAndTheBuildSay) {
  t_ScratchFolder temp;
  const t_Result run = RunVersion(KIVO_ENCODER, "--version", temp.Path());
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(FirstLine(run.out), "kivo-encoder " KIVO_PROJECT_VERSION);

  std::string x264, x265;
  ASSERT_EQ(Shell("x264 --version", &x264), 0);
  ASSERT_EQ(Shell("x265 --version 2>&1", &x265), 0);
  // x265 tags its lines "x265 [info]: "; the program leaves the tag out.
  x265 = FirstLine(x265);
  const std::size_t tag = x265.find(" [info]:");
  ASSERT_NE(tag, std::string::npos) << x265;
  x265.erase(tag, 8);
  EXPECT_EQ(Row(run.out, "x264-8"), FirstLine(x264)) << run.out;
  EXPECT_EQ(Row(run.out, "x264-10"), FirstLine(x264)) << run.out;
  EXPECT_EQ(Row(run.out, "x265-8"), x265) << run.out;
  EXPECT_EQ(Row(run.out, "x265-10"), x265) << run.out;
  for (const char* own : {"neroAAC", "lsmash", "zizivav"}) {
    EXPECT_EQ(Row(run.out, own), KIVO_PROJECT_VERSION ", built with the program") << run.out;
  }

  // The packed files are the libraries' real names: libavcodec.so.59.37.100 is 59.37.100.
  const std::vector<std::string> libraries = PackedLibraries();
  ASSERT_EQ(libraries.size(), 4u);
  for (const std::string& library : libraries) {
    const std::string name = fs::path(library).filename().string();
    const std::size_t so = name.find(".so.");
    ASSERT_NE(so, std::string::npos) << name;
    const std::size_t major = name.find('.', so + 4);
    ASSERT_NE(major, std::string::npos) << name;
    const std::string row = Row(run.out, name.substr(0, major));
    EXPECT_EQ(row.substr(0, row.find(' ')), name.substr(so + 4)) << run.out;
    EXPECT_NE(row.find(" (FFmpeg "), std::string::npos) << row;
  }

  // The command says the same, and the tools' folder is gone again.
  const t_Result command = RunVersion(KIVO_ENCODER, "version", temp.Path());
  EXPECT_EQ(command.status, 0);
  EXPECT_EQ(command.out, run.out);
  EXPECT_TRUE(temp.Entries().empty());
  EXPECT_EQ(RunVersion(KIVO_ENCODER, "version --json", temp.Path()).status, 2);
}

TEST(Version, AMissingEncoderIsSaidPlainly) {
  t_ScratchFolder folder;
  const fs::path bin = folder.Path() / "bin";
  const fs::path temp = folder.Path() / "temp";
  fs::create_directories(bin);
  fs::create_directories(temp);
  const fs::path program = bin / "kivo-encoder";
  fs::copy_file(KIVO_ENCODER, program);
  // Copies beside the program stand in for the carried entries, as in a task: one says what
  // the entry says when the system lacks its encoder, one answers with a version of its own,
  // one cannot be started at all.
  const struct {
    const char* name;
    const char* script;
  } copies[] = {
      {"x265-8",
       "#!/bin/sh\necho 'cannot start x265 from /usr/bin or /usr/local/bin: No such file' >&2\n"
       "exit 127\n"},
      {"x264-10",
       "#!/bin/sh\n[ \"$1\" = --version ] && echo 'x264 9.9.9 beside' && exit 0\nexit 5\n"},
  };
  for (const auto& copy : copies) {
    std::ofstream(bin / copy.name) << copy.script;
    fs::permissions(bin / copy.name, fs::perms::owner_all);
  }
  fs::create_directories(bin / "x264-8");  // present, so it wins, but cannot run

  const t_Result run = RunVersion(program, "--version", temp);
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(Row(run.out, "x265-8"),
            "not available (exit code 127): cannot start x265 from /usr/bin or /usr/local/bin: No "
            "such file (the copy beside the program: " +
                (bin / "x265-8").string() + ")")
      << run.out;
  EXPECT_EQ(Row(run.out, "x264-10"),
            "x264 9.9.9 beside (the copy beside the program: " + (bin / "x264-10").string() + ")")
      << run.out;
  EXPECT_EQ(Row(run.out, "x264-8").rfind("cannot be started (error ", 0), 0u) << run.out;
  std::string x265;
  Shell("x265 --version 2>&1", &x265);
  EXPECT_NE(x265.find(Row(run.out, "x265-10").substr(5)), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(temp));
}

}  // namespace
}  // namespace n_pov::n_test
