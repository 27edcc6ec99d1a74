// kivo-test-child: the one program that plays every tool in the process tests.
//
// The arguments are commands, run left to right:
//   cat            copy standard input to standard output until end of input
//   out HEX        write the bytes HEX (e.g. 41e9) to standard output
//   err HEX        write the bytes HEX to standard error
//   sleep MS       sleep MS milliseconds
//   exit CODE      end now with exit code CODE
//   write          write a line to standard output every 5 ms until that fails
//   args           write every argument after this one on a line of its own (UTF-8)
//   cwd            write the current folder and a line end to standard output
//   spawn-sleeper  launch this program with "sleep 60000" as a tool (through ChildProcess,
//                  so it dies with us), write its process id and a line end, then sleep
//   claim FOLDER   claim the temporary folder FOLDER (given without its final separator) as
//                  a task does, write the folder claimed (or "failed") and a line end, and
//                  hold it until the program ends
// Unknown words are skipped, so the program also stands in for a real tool with that tool's
// options. Without any command the program's own file name picks one: a name ending in
// "-cat", "-err", "-sleep", "-exit" or "-write" behaves as "cat", "err 4b49564f0a" ("KIVO\n"),
// "sleep 1000", "exit 1" or "write"; any other name behaves as "cat".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "system/child_process.h"
#include "engine/temp_folder.h"
#include "system/file.h"
#include "system/fs.h"
#include "system/text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>

#include <cerrno>
#include <climits>
#endif

namespace {

using n_pov::n_system::ToUtf8;

enum class t_Stream { kIn = 0, kOut = 1, kErr = 2 };

#ifdef _WIN32
HANDLE StreamHandle(t_Stream s) {
  static const DWORD ids[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  return GetStdHandle(ids[static_cast<int>(s)]);
}
long ReadSome(void* buffer, std::size_t size) {
  DWORD got = 0;
  if (!ReadFile(StreamHandle(t_Stream::kIn), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    return -1;
  }
  return static_cast<long>(got);
}
bool WriteAll(t_Stream s, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    DWORD put = 0;
    if (!WriteFile(StreamHandle(s), next, static_cast<DWORD>(size), &put, nullptr)) return false;
    next += put;
    size -= put;
  }
  return true;
}
std::wstring CurrentFolder() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD n = GetCurrentDirectoryW(MAX_PATH * 2, buffer);
  return std::wstring(buffer, n);
}
#else
long ReadSome(void* buffer, std::size_t size) {
  ssize_t got;
  while ((got = read(0, buffer, size)) < 0 && errno == EINTR) {
  }
  return static_cast<long>(got);
}
bool WriteAll(t_Stream s, const void* data, std::size_t size) {
  const char* next = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = write(static_cast<int>(s), next, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    next += put;
    size -= static_cast<std::size_t>(put);
  }
  return true;
}
std::wstring CurrentFolder() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? n_pov::n_system::FromUtf8(buffer) : std::wstring();
}
#endif

void SleepMs(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string FromHex(const std::wstring& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::wcstoul(hex.substr(i, 2).c_str(), nullptr, 16));
  }
  return bytes;
}

void Cat() {
  std::vector<char> buffer(1 << 16);
  long got;
  while ((got = ReadSome(buffer.data(), buffer.size())) > 0) {
    if (!WriteAll(t_Stream::kOut, buffer.data(), static_cast<std::size_t>(got))) return;
  }
}

void WriteUntilStopped() {
  for (unsigned long line = 0;; ++line) {
    const std::string text = "line " + std::to_string(line) + "\n";
    if (!WriteAll(t_Stream::kOut, text.data(), text.size())) return;
    SleepMs(5);
  }
}

int SpawnSleeper() {
  n_pov::n_system::LaunchOptions options;
  auto sleeper = n_pov::n_system::ChildProcess::Launch(n_pov::n_system::ModulePath(),
                                                       L" sleep 60000", nullptr, options);
  if (!sleeper->HasProcess()) return 3;
  const std::string line = std::to_string(sleeper->processId) + "\n";
  WriteAll(t_Stream::kOut, line.data(), line.size());
  SleepMs(60000);
  return 0;
}

void Claim(const std::wstring& base) {
  // Held to the end on purpose: the tests kill this program and look at what it left.
  static n_pov::t_TempFolderClaim claim;
  const bool held = claim.Claim(base + n_pov::n_system::kPathSeparator);
  const std::string line = (held ? ToUtf8(claim.Folder()) : std::string("failed")) + "\n";
  WriteAll(t_Stream::kOut, line.data(), line.size());
}

std::vector<std::wstring> DefaultCommands() {
  std::wstring name = n_pov::n_system::ModulePath();
  const std::size_t slash = name.find_last_of(L"/\\");
  if (slash != std::wstring::npos) name.erase(0, slash + 1);
  const std::size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos) name.erase(dot);
  auto endsWith = [&name](const std::wstring& tail) {
    return name.size() >= tail.size() &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
  };
  if (endsWith(L"-err")) return {L"err", L"4b49564f0a"};
  if (endsWith(L"-sleep")) return {L"sleep", L"1000"};
  if (endsWith(L"-exit")) return {L"exit", L"1"};
  if (endsWith(L"-write")) return {L"write"};
  return {L"cat"};
}

bool IsCommand(const std::wstring& word) {
  for (const wchar_t* known : {L"cat", L"out", L"err", L"sleep", L"exit", L"write", L"args", L"cwd",
                               L"spawn-sleeper", L"claim"}) {
    if (word == known) return true;
  }
  return false;
}

int Run(std::vector<std::wstring> words) {
  bool anyCommand = false;
  for (const std::wstring& word : words) anyCommand = anyCommand || IsCommand(word);
  if (!anyCommand) words = DefaultCommands();

  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::wstring& word = words[i];
    const std::wstring next = i + 1 < words.size() ? words[i + 1] : std::wstring();
    if (word == L"cat") {
      Cat();
    } else if (word == L"out" || word == L"err") {
      const std::string bytes = FromHex(next);
      WriteAll(word == L"out" ? t_Stream::kOut : t_Stream::kErr, bytes.data(), bytes.size());
      ++i;
    } else if (word == L"sleep") {
      SleepMs(std::wcstol(next.c_str(), nullptr, 10));
      ++i;
    } else if (word == L"exit") {
      return static_cast<int>(std::wcstol(next.c_str(), nullptr, 10));
    } else if (word == L"write") {
      WriteUntilStopped();
    } else if (word == L"args") {
      for (++i; i < words.size(); ++i) {
        const std::string line = ToUtf8(words[i]) + "\n";
        WriteAll(t_Stream::kOut, line.data(), line.size());
      }
    } else if (word == L"cwd") {
      const std::string line = ToUtf8(CurrentFolder()) + "\n";
      WriteAll(t_Stream::kOut, line.data(), line.size());
    } else if (word == L"claim") {
      Claim(next);
      ++i;
    } else if (word == L"spawn-sleeper") {
      return SpawnSleeper();
    }
  }
  return 0;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  return Run(std::vector<std::wstring>(argv + 1, argv + argc));
}
#else
int main(int argc, char** argv) {
  std::vector<std::wstring> words;
  for (int i = 1; i < argc; ++i) words.push_back(n_pov::n_system::FromUtf8(argv[i]));
  return Run(words);
}
#endif
