/*
 * Helpers shared by the pipeline tests: running shell commands and capturing their output,
 * building raw-video AVI sources and reading stream facts back with ffmpeg and ffprobe, driving a
 * TaskQueue tick by tick until it finishes or times out, decoding the program's UTF-16 logs, and
 * watching processes through /proc. t_Background starts a program with stdout and stderr going to
 * one file, and kills and reaps it if it was never waited for. t_MountedFolder mounts a tmpfs over
 * its own Path() and records any mounts made inside it, so the destructor can detach them, newest
 * first, before the folder's own mount.
 */
#include "pipeline_support.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "system/child_process.h"
#include "engine/temp_folder.h"
#include "system/text.h"
#include "tests/support/presets.h"

namespace n_pov::n_test {

// The command runs under sh through popen, and only its stdout is read, so callers append "2>&1"
// when they want stderr too. The result is the exit code, or -1 when the pipe cannot be opened or
// the command was ended by a signal, so a killed command never reads as success.
int Shell(const std::string& command, std::string* out) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  const int status = pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Single quotes stop sh from expanding anything, and each embedded quote becomes '\'' (close,
// escaped quote, reopen), e.g. it's becomes 'it'\''s'. All other bytes pass through unchanged, so
// names that are not UTF-8 keep their bytes.
std::string Quote(const std::filesystem::path& path) {
  std::string quoted = "'";
  for (char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

void MakeAvi(const std::filesystem::path& path, const t_SourceSpec& spec) {
  std::ostringstream command;
  command << "ffmpeg -nostdin -v error -y";
  const std::string duration = std::to_string(spec.seconds);
  // There is one lavfi input per video stream and then one per audio stream, and the sine
  // frequencies 440, 880 and so on keep the audio streams apart.
  for (int i = 0; i < spec.videoStreams; ++i) {
    command << " -f lavfi -i testsrc=size=" << spec.width << "x" << spec.height
            << ":rate=" << spec.rate << ":duration=" << duration << spec.videoFilter;
  }
  for (int i = 0; i < spec.audioStreams; ++i) {
    command << " -f lavfi -i sine=frequency=" << 440 * (i + 1)
            << ":sample_rate=48000:duration=" << duration;
  }
  // Inputs are numbered in the order they were added, so mapping 0..n-1 puts every video stream
  // before every audio stream.
  for (int i = 0; i < spec.videoStreams + spec.audioStreams; ++i) command << " -map " << i;
  if (spec.videoStreams) command << " -c:v rawvideo -pix_fmt " << spec.pixelFormat;
  if (spec.audioStreams) command << " -c:a pcm_s16le -ac 2";
  command << " " << Quote(path) << " 2>&1";
  std::string out;
  ASSERT_EQ(Shell(command.str(), &out), 0) << out;
}

// With p=0, compact output gives one line per stream such as "codec_type=video|width=320|...".
// Each field splits at its first '=', so values that contain '=' stay whole. Because of
// -count_frames, ffprobe decodes the whole file to fill nb_read_frames.
std::vector<t_StreamFacts> ProbeStreams(const std::filesystem::path& path) {
  std::string out;
  const int status = Shell(
      "ffprobe -v error -count_frames -show_entries "
      "stream=codec_type,codec_name,width,height,nb_read_frames,pix_fmt,profile,bit_rate,channels,"
      "sample_aspect_ratio,field_order,color_range,color_space,color_transfer,color_primaries "
      "-of compact=p=0 " +
          Quote(path),
      &out);
  EXPECT_EQ(status, 0) << out;
  std::vector<t_StreamFacts> streams;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    t_StreamFacts facts;
    std::istringstream fields(line);
    std::string field;
    while (std::getline(fields, field, '|')) {
      const std::size_t eq = field.find('=');
      if (eq != std::string::npos) facts[field.substr(0, eq)] = field.substr(eq + 1);
    }
    streams.push_back(facts);
  }
  return streams;
}

int CountType(const std::vector<t_StreamFacts>& streams, const std::string& type) {
  int count = 0;
  for (const t_StreamFacts& s : streams)
    count += s.count("codec_type") && s.at("codec_type") == type;
  return count;
}

// The loop ticks the queue until CursorIndex is -1. It records progress on every pass but records
// status text only when it differs from the last one kept. stop is checked before each tick. When
// the deadline passes, the test is failed and the queue is aborted. A paused queue still counts
// ticks without calling Tick.
t_RunRecord RunQueue(TaskQueue& queue, double timeoutSeconds,
                     const std::function<bool(const TaskQueue&)>& stop) {
  t_RunRecord record;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  while (queue.CursorIndex() != -1) {
    if (stop && stop(queue)) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "the queue did not finish in time";
      queue.Abort();
      break;
    }
    const int index = queue.CursorIndex();
    if (!queue.IsPaused()) queue.Tick();
    ++record.ticks;
    // The task is read at the index taken before Tick, so the record shows the task just ticked
    // even when Tick moved the cursor on.
    const Task& t = queue.TaskAt(index);
    record.progress.push_back(t.progress);
    if (record.statusTexts.empty() || record.statusTexts.back() != t.statusText) {
      record.statusTexts.push_back(t.statusText);
    }
    // The loop sleeps only when the cursor stayed put, so a finished task passes straight to the
    // next one.
    if (queue.CursorIndex() == index) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return record;
}

// Bytes are taken as little-endian UTF-16 with no byte-order mark allowed, e.g. 41 00 becomes
// U+0041. An odd trailing byte is flagged and dropped.
std::wstring ReadUtf16Log(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_FALSE(bytes.empty()) << path;
  EXPECT_EQ(bytes.size() % 2, 0u);
  if (bytes.size() >= 2) {
    EXPECT_FALSE(bytes[0] == '\xFF' && bytes[1] == '\xFE') << "byte-order mark";
  }
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                   static_cast<unsigned char>(bytes[i + 1]) << 8);
  }
  return n_system::FromUtf16(units);
}

std::string Narrow(const std::wstring& text) { return n_system::ToUtf8(text); }

Preset FastPreset(const wchar_t* name, t_EncoderTool encoderTool, std::uint8_t passCount) {
  const bool tenBits = encoderTool == kEncoderX264_10 || encoderTool == kEncoderX265_10;
  Preset preset = t_TestPreset(name)
                      .Encoder(encoderTool, tenBits ? 10 : 8)
                      .Passes(passCount)
                      .Muxer(kMuxerMp4)
                      .Audio(L" -q 0.3");
  preset.on = true;
  return preset;
}

std::wstring Wide(const std::filesystem::path& path) { return n_system::FromUtf8(path.string()); }

// The command name in stat sits in parentheses and may itself hold ')' or spaces, so the state
// letter is found two characters past the last ')'. The result is 0 when the process is gone.
char ProcessStateOf(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return 0;
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

bool ProcessAlive(std::uint32_t pid) {
  const char state = ProcessStateOf(pid);
  // Zombies ('Z') and dead processes ('X') count as not alive even though their pid still shows in
  // /proc.
  return state != 0 && state != 'Z' && state != 'X';
}

std::filesystem::path TempFolderOf(const std::filesystem::path& source) {
  return n_system::ToUtf8(TempFolderFor(Wide(source)));
}

int VideoFrames(const std::filesystem::path& result) {
  for (const t_StreamFacts& s : ProbeStreams(result)) {
    if (s.count("codec_type") && s.at("codec_type") == "video") {
      return std::stoi(s.at("nb_read_frames"));
    }
  }
  return -1;
}

// The first audio stream is decoded to mono 48 kHz 16-bit and wc counts its bytes, giving seconds
// as bytes / 2 / 48000, e.g. 96000 bytes gives 1.0 s.
double DecodedAudioSeconds(const std::filesystem::path& path) {
  std::string out;
  const int status = Shell(
      "ffmpeg -v error -i " + Quote(path) + " -map 0:a:0 -ac 1 -ar 48000 -f s16le - | wc -c", &out);
  EXPECT_EQ(status, 0) << out;
  return std::stod(out) / 2 / 48000;
}

std::string FileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The condition is polled every 2 ms and checked once more after the deadline, so a condition met
// at the last moment still counts.
bool WaitFor(const std::function<bool()>& condition, double seconds) {
  using t_Clock = std::chrono::steady_clock;
  const auto deadline = t_Clock::now() + std::chrono::duration<double>(seconds);
  while (t_Clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return condition();
}

// posix_spawn does not search PATH, so arguments[0] must be a path. In the child, output is opened
// as fd 1 and then duplicated onto fd 2. started_ stays false when the spawn fails.
t_Background::t_Background(const std::vector<std::string>& arguments,
                           const std::filesystem::path& output) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = 0;
  started_ = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  pid_ = static_cast<int>(pid);
  posix_spawn_file_actions_destroy(&actions);
}

// Waiting after the kill reaps the child, so no zombie outlives the object.
t_Background::~t_Background() {
  if (started_ && !waited_) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

// A normal exit gives 0 to 255, and death by a signal gives 256 plus the signal number (SIGKILL
// gives 265), so the two can never be confused.
int t_Background::Wait() {
  int status = 0;
  waited_ = waitpid(pid_, &status, 0) == pid_;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
}

}  // namespace n_pov::n_test

#include <sys/mount.h>

namespace n_pov::n_test {

// The options become tmpfs data, except ",noexec" (7 characters), which is cut out and sent as
// MS_NOEXEC, e.g. "size=64m,noexec" becomes data "size=64m". Without the privilege to mount,
// mounted_ stays false.
t_MountedFolder::t_MountedFolder(const std::string& options) {
  // "noexec" is a mount flag, not one of tmpfs's own options.
  std::string data = options;
  unsigned long flags = 0;
  if (const std::size_t at = data.find(",noexec"); at != std::string::npos) {
    data.erase(at, 7);
    flags |= MS_NOEXEC;
  }
  mounted_ = mount("tmpfs", Path().c_str(), "tmpfs", flags, data.c_str()) == 0;
}

// Inner mounts are detached in reverse order before the folder's own mount, and MNT_DETACH lets
// the unmount proceed while files are still open.
t_MountedFolder::~t_MountedFolder() {
  for (auto it = extraMounts_.rbegin(); it != extraMounts_.rend(); ++it) {
    umount2(it->c_str(), MNT_DETACH);
  }
  if (mounted_) umount2(Path().c_str(), MNT_DETACH);
}

bool t_MountedFolder::MakeReadOnly() {
  return mounted_ && mount("tmpfs", Path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool t_MountedFolder::BindInside(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  // Binding over a file needs an existing file at to, which is why a caller creates the log file
  // before binding /dev/full onto it.
  if (mount(from.c_str(), to.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  extraMounts_.push_back(to);
  return true;
}

bool t_MountedFolder::MountInside(const std::filesystem::path& folder) {
  // This tmpfs holds only 1 MiB, so writes inside it run out of space soon.
  if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0) return false;
  extraMounts_.push_back(folder);
  return true;
}

// Every numeric /proc entry is scanned, and the parent pid is read after the state letter that
// follows the last ')'. Processes that vanish between listing and reading are skipped.
std::vector<std::uint32_t> ChildrenOf(int parent) {
  std::vector<std::uint32_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    if (!std::getline(in, stat)) continue;
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    char state;
    long ppid;
    rest >> state >> ppid;
    if (ppid == parent) children.push_back(static_cast<std::uint32_t>(std::stoul(name)));
  }
  return children;
}

// comm holds the kernel's short name of the process, cut to 15 characters.
std::string CommandOf(std::uint32_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string comm;
  std::getline(in, comm);
  return comm;
}

}  // namespace n_pov::n_test
