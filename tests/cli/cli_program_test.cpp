// The kivo-encoder executable itself: its embedded default, and the file beside it and
// its arguments taking precedence, seen through `presets --json`.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/file_bytes.h"
#include "tests/support/scratch_folder.h"

namespace {

using n_pov::n_test::ReadBytes;
using n_pov::n_test::t_ScratchFolder;

// status is the exit code, or -1 when the pipe could not be opened or the program did not exit
// normally.
struct t_ProgramRun {
  int status;
  std::string out;
};

// Wraps text in single quotes for the shell. Each embedded quote becomes '\'' so that it closes
// the quote, adds a literal quote and reopens. Example: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program through the shell with standard error discarded and collects standard output in
// 4096-byte reads until end of file.
t_ProgramRun RunProgram(const std::string& program, const std::string& arguments) {
  t_ProgramRun run{-1, ""};
  FILE* pipe = popen((Quote(program) + " " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, so the exit code is taken only when the program exited normally.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Builds a minimal valid configuration whose single preset carries the given name, so the output
// shows which file was loaded.
std::string Document(const std::string& name) {
  return "<kivo_encoder><presets><preset name=\"" + name + "\" suffix=\"_" + name +
         "\" on=\"1\"><hint quality=\"1\" compression=\"1\" speed=\"1\" streaming=\"1\"/>"
         "<video bit_depth=\"8\" pass_count=\"1\" base_bitrate=\"0\" max_bitrate=\"0\" "
         "max_width=\"0\" "
         "max_height=\"0\" cmd=\"--crf 1\"/></preset></presets></kivo_encoder>";
}

// Takes the value of "source" from the JSON, which must begin with {"source": ". Otherwise it
// returns a marker holding the first 80 characters, so the failure shows what came back.
std::string Source(const std::string& json) {
  const std::string key = "{\"source\": \"";
  if (json.rfind(key, 0) != 0) return "(no source in: " + json.substr(0, 80) + ")";
  return json.substr(key.size(), json.find('"', key.size()) - key.size());
}

// The embedded output must match the reference file byte for byte. An unknown option and an empty
// command line must both exit with 2.
TEST(CliProgram, ListsTheSevenEmbeddedPresets) {
  const t_ProgramRun run = RunProgram(KIVO_ENCODER_PROGRAM, "presets --json");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, ReadBytes(KIVO_EXPECTED_DEFAULT_JSON));

  const t_ProgramRun text = RunProgram(KIVO_ENCODER_PROGRAM, "presets");
  EXPECT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("source: embedded\n"), std::string::npos);
  EXPECT_NE(text.out.find("\npreset 6: lossless\n"), std::string::npos);
  EXPECT_EQ(RunProgram(KIVO_ENCODER_PROGRAM, "presets --jsno").status, 2);
  EXPECT_EQ(RunProgram(KIVO_ENCODER_PROGRAM, "").status, 2);
}

// The program is copied into a scratch folder so that the file beside it can be changed. Later
// arguments take precedence over earlier ones, earlier ones over the beside file, and the beside
// file over the embedded default.
TEST(CliProgram, ArgumentsAndTheFileBesideTheProgramComeFirst) {
  t_ScratchFolder folder;
  const std::string program = (folder.Path() / "kivo-encoder").string();
  std::filesystem::copy_file(KIVO_ENCODER_PROGRAM, program);

  // A broken file beside the program: the embedded default, without a word.
  const std::string beside = folder.Path().string() + "/Kivo Encoder.config.xml";
  // An unclosed document beside the program falls back to the embedded default, and standard error
  // is discarded.
  folder.Write(L"Kivo Encoder.config.xml", "<kivo_encoder><presets><preset name=\"x\"/></presets>");
  t_ProgramRun run = RunProgram(program, "presets --json");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Source(run.out), "embedded");

  folder.Write(L"Kivo Encoder.config.xml", Document("beside"));
  run = RunProgram(program, "presets --json");
  EXPECT_EQ(Source(run.out), beside);
  EXPECT_NE(run.out.find("\"name\": \"beside\""), std::string::npos);

  const std::string a = std::filesystem::path(folder.Write(L"a.xml", Document("a"))).string();
  const std::string b = std::filesystem::path(folder.Write(L"b.xml", Document("b"))).string();
  run = RunProgram(program, "presets " + Quote(a) + " " + Quote(b) + " --json");
  EXPECT_EQ(Source(run.out), b);
  // Once b.xml no longer parses, the earlier argument a.xml is used.
  folder.Write(L"b.xml", "not xml");
  run = RunProgram(program, "presets " + Quote(a) + " " + Quote(b) + " --json");
  EXPECT_EQ(Source(run.out), a);
}

}  // namespace
