// Helpers for tests that run the real tools: sources made with the ffmpeg command-line
// tool, results read back with ffprobe, the queue driven to the end, logs decoded.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/task_queue.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_test {

// Runs a shell command; returns its exit status, with its standard output in `out`.
int Shell(const std::string& command, std::string* out = nullptr);
std::string Quote(const std::filesystem::path& path);  // for the shell

struct t_SourceSpec {
  int width = 160;
  int height = 120;
  double seconds = 1;
  int rate = 25;
  int videoStreams = 1;
  int audioStreams = 1;
  std::string pixelFormat = "yuv420p";
  std::string videoFilter = "";  // appended to the test pattern, e.g. ",noise=alls=30:allf=t"
};
// An AVI with raw video (testsrc) and PCM audio (sine); 0 video streams is allowed.
void MakeAvi(const std::filesystem::path& path, const t_SourceSpec& spec);

// ffprobe's view of a result: one key=value map per stream, frames counted.
using t_StreamFacts = std::map<std::string, std::string>;
std::vector<t_StreamFacts> ProbeStreams(const std::filesystem::path& path);
int CountType(const std::vector<t_StreamFacts>& streams, const std::string& type);
// The frames of the result's first video stream, decoded; -1 when it has none.
int VideoFrames(const std::filesystem::path& result);
// The first audio stream decoded (edit lists honoured, as a player does), in seconds.
double DecodedAudioSeconds(const std::filesystem::path& path);

struct t_RunRecord {
  std::vector<std::uint8_t> progress;     // after each tick
  std::vector<std::wstring> statusTexts;  // each distinct one, in order
  int ticks = 0;
};
// Ticks until the cursor leaves the end of the queue (or `stop` says so), 10 ms apart.
t_RunRecord RunQueue(TaskQueue& queue, double timeoutSeconds = 120,
                     const std::function<bool(const TaskQueue&)>& stop = nullptr);

// A UTF-16LE file without mark, decoded; fails the test on a byte-order mark or an odd size.
std::wstring ReadUtf16Log(const std::filesystem::path& path);
std::string Narrow(const std::wstring& text);

// A preset of the kind the configuration produces, fast enough for tests.
Preset FastPreset(const wchar_t* name, t_EncoderTool encoderTool = kEncoderX264_8,
                  std::uint8_t passCount = 1);

std::wstring Wide(const std::filesystem::path& path);
bool ProcessAlive(std::uint32_t pid);    // exists and is not a zombie
char ProcessStateOf(std::uint32_t pid);  // the state letter of /proc/PID/stat, 0 when gone

// The processes whose parent is `parent`, and a process's command name (/proc/PID/comm).
std::vector<std::uint32_t> ChildrenOf(int parent);
std::string CommandOf(std::uint32_t pid);

// Where the engine puts the temporary folder for a source.
std::filesystem::path TempFolderOf(const std::filesystem::path& source);

// A console configuration with one preset, "fast" (suffix "_fast", x264 ultrafast, audio),
// on, without logs.
inline constexpr char kFastConsoleConfig[] =
    R"(<?xml version="1.0" encoding="utf-8"?><kivo_encoder logging="0"><presets>)"
    R"(<preset name="fast" suffix="_fast" on="1"><hint quality="1" compression="1" speed="16" streaming="0"/>)"
    R"(<audio cmd="-q 0.3"/><video tool="x264" bit_depth="8" pass_count="1" base_bitrate="0" max_bitrate="0")"
    R"( max_width="0" max_height="0" cmd="--preset ultrafast"/></preset>)"
    R"(</presets></kivo_encoder>)";

// The file's bytes; a missing file reads as nothing (cases look for what must not be there).
std::string FileBytes(const std::filesystem::path& path);

// True once `condition` holds, polled until `seconds` have passed.
bool WaitFor(const std::function<bool()>& condition, double seconds);

// A program started in the background with its standard output and error in a file; killed
// when the object goes unless it was waited for.
class t_Background {
 public:
  t_Background(const std::vector<std::string>& arguments, const std::filesystem::path& output);
  ~t_Background();
  t_Background(const t_Background&) = delete;
  t_Background& operator=(const t_Background&) = delete;
  bool Started() const { return started_; }
  int Pid() const { return pid_; }
  int Wait();  // the exit status, or 256 + the signal's number

 private:
  int pid_ = 0;
  bool started_ = false;
  bool waited_ = false;
};

}  // namespace n_pov::n_test

namespace n_pov::n_test {

// A scratch folder that is, when the system lets us mount, a file system of its own
// (tmpfs): the engine's temporary folder then lies in its root, apart from every other
// test's. `options` adds mount options (noexec, ro after filling, a tiny size...). The
// mounts go before the folder itself is removed.
class t_MountedFolder {
 public:
  explicit t_MountedFolder(const std::string& options = "size=512m");
  ~t_MountedFolder();
  t_MountedFolder(const t_MountedFolder&) = delete;
  t_MountedFolder& operator=(const t_MountedFolder&) = delete;

  bool Mounted() const { return mounted_; }
  const std::filesystem::path& Path() const { return folder_.Path(); }
  bool MakeReadOnly();

 private:
  t_ScratchFolder folder_;
  std::vector<std::filesystem::path> extraMounts_;
  bool mounted_ = false;

 public:
  // Mounts another tmpfs on a folder inside (unmounted first at the end).
  bool MountInside(const std::filesystem::path& folder);
  // Shows the folder `from` a second time at `to` (a bind mount, unmounted first at the end).
  bool BindInside(const std::filesystem::path& from, const std::filesystem::path& to);
};

}  // namespace n_pov::n_test
