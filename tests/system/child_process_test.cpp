// ChildProcess against kivo-test-child, the same on both platforms.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/pipe_text.h"
#include "system/child_process.h"
#include "tests/system/process_support.h"
#include "tests/support/scratch_folder.h"

namespace n_pov::n_system {
namespace {

using n_test::CollectOutput;
using n_test::Pause;
using n_test::TestChildPath;

LaunchOptions Pipes(bool input, bool output, bool error) {
  LaunchOptions options;
  options.inputPipeSize = input ? kPipeSize : 0;
  options.outputPipeSize = output ? kPipeSize : 0;
  options.errorPipeSize = error ? kPipeSize : 0;
  return options;
}

std::unique_ptr<ChildProcess> LaunchChild(const std::wstring& arguments,
                                          const LaunchOptions& options,
                                          const std::wstring* folder = nullptr) {
  auto child = ChildProcess::Launch(TestChildPath(), arguments, folder, options);
  EXPECT_TRUE(child->HasProcess()) << "launch failed with " << child->lastError;
  return child;
}

// What the first launch opens for good (the job object; Wine's own lazily opened handles)
// must not count as a leak.
void WarmUp() {
  ChildProcess::Launch(TestChildPath(), L" exit 0", nullptr, LaunchOptions())->Wait(kWaitInfinite);
  ChildProcess::Launch(TestChildPath() + L"-missing", L"", nullptr, LaunchOptions());
}

TEST(ChildProcess, MissingToolGivesNoProcessAndLeavesNothingOpen) {
  WarmUp();
  const std::uint32_t before = n_test::OpenHandleCount();
  ASSERT_GT(before, 0u) << "the handle count is not available here";
  {
    auto child = ChildProcess::Launch(n_test::TestChildPath() + L"-missing", L" cat", nullptr,
                                      Pipes(true, true, true));
    EXPECT_FALSE(child->HasProcess());
    EXPECT_EQ(child->lastError, 2u);  // ERROR_FILE_NOT_FOUND, ENOENT
    EXPECT_EQ(child->processId, 0u);
    EXPECT_EQ(child->stdinWrite, kNoPipe);
    EXPECT_EQ(child->stdoutRead, kNoPipe);
    EXPECT_EQ(child->stderrRead, kNoPipe);
    EXPECT_EQ(n_test::OpenHandleCount(), before);
    EXPECT_EQ(child->Wait(0), WaitResult::Failed);
    child->SuspendAll();  // no process: nothing to do, nothing to break
    child->ResumeAll();
  }
  EXPECT_EQ(n_test::OpenHandleCount(), before);
}

TEST(ChildProcess, LaunchedToolReleasesEverythingItOpened) {
  WarmUp();
  const std::uint32_t before = n_test::OpenHandleCount();
  {
    auto child = LaunchChild(L" exit 0", Pipes(true, true, true));
    EXPECT_EQ(child->Wait(kWaitInfinite), WaitResult::Succeeded);
  }
  EXPECT_EQ(n_test::OpenHandleCount(), before);
}

TEST(ChildProcess, WaitForAnyReturnsWhenOneEndsAndLeavesItToWait) {
  auto sleeper = LaunchChild(L" sleep 30000", LaunchOptions());
  auto quick = LaunchChild(L" sleep 200", LaunchOptions());
  const auto start = std::chrono::steady_clock::now();
  // Long enough that a wait that does not notice the end cannot pass for one that does.
  EXPECT_TRUE(ChildProcess::WaitForAny({sleeper.get(), quick.get()}, 25000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_TRUE(quick->HasProcess());  // ended, not yet reaped
  EXPECT_EQ(quick->Wait(0), WaitResult::Succeeded);
  EXPECT_EQ(sleeper->Wait(0), WaitResult::Running);
  // The order of the two records does not matter, and an ended one is seen at once.
  auto ended = LaunchChild(L" exit 3", LaunchOptions());
  EXPECT_TRUE(ChildProcess::WaitForAny({ended.get(), sleeper.get()}, 25000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(ended->Wait(0), WaitResult::Failed);
  EXPECT_EQ(ended->exitCode, 3u);
}

TEST(ChildProcess, WaitForAnyWaitsOutTheTimeWhenNothingEnds) {
  auto sleeper = LaunchChild(L" sleep 30000", LaunchOptions());
  auto reaped = LaunchChild(L" exit 0", LaunchOptions());
  ASSERT_EQ(reaped->Wait(kWaitInfinite), WaitResult::Succeeded);
  // A reaped record and a null one are not watched: only the sleeper counts.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ChildProcess::WaitForAny({reaped.get(), sleeper.get()}, 150));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(140));
  EXPECT_FALSE(ChildProcess::WaitForAny({nullptr, nullptr}, 50));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(190));
  EXPECT_EQ(sleeper->Wait(0), WaitResult::Running);
}

TEST(ChildProcess, WaitPollsWithoutBlockingAndReportsTheExitCode) {
  auto sleeper = LaunchChild(L" sleep 10000", Pipes(true, true, true));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sleeper->Wait(0), WaitResult::Running);
  EXPECT_EQ(sleeper->Wait(50), WaitResult::Running);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_TRUE(sleeper->HasProcess());
  EXPECT_NE(sleeper->processId, 0u);
  EXPECT_NE(sleeper->stdinWrite, kNoPipe);
  EXPECT_NE(sleeper->stdoutRead, kNoPipe);
  EXPECT_NE(sleeper->stderrRead, kNoPipe);

  struct t_Case {
    const wchar_t* arguments;
    WaitResult result;
    std::uint32_t exitCode;
  };
  for (const t_Case& c :
       {t_Case{L" exit 1", WaitResult::Failed, 1}, t_Case{L" exit 0", WaitResult::Succeeded, 0},
        t_Case{L" exit 42", WaitResult::Failed, 42}, t_Case{L"", WaitResult::Succeeded, 0}}) {
    SCOPED_TRACE(testing::Message()
                 << "arguments \"" << testing::PrintToString(std::wstring(c.arguments)) << "\"");
    auto child = LaunchChild(c.arguments, LaunchOptions());
    WaitResult result;
    while ((result = child->Wait(0)) == WaitResult::Running) Pause(1);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(child->exitCode, c.exitCode);
    EXPECT_EQ(child->lastError, 0u);
    EXPECT_FALSE(child->HasProcess());
    EXPECT_EQ(child->processId, 0u);
    // Reaped: Release only closes what is left.
    child->Release();
    EXPECT_EQ(child->exitCode, c.exitCode);
  }
}

TEST(ChildProcess, ChainedToolsCarrySeveralMebibytesIntact) {
  // The first tool's output becomes the second tool's input, as the media proxy feeds an encoder.
  auto first = LaunchChild(L" cat", Pipes(true, true, false));
  LaunchOptions chained;
  chained.inputHandle = first->stdoutRead;
  chained.outputPipeSize = kPipeSize;
  auto second = LaunchChild(L" cat", chained);

  std::string data(5 * 1024 * 1024 + 123, '\0');
  std::uint32_t state = 12345;
  for (char& byte : data) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<char>(state >> 23);
  }
  bool written = false;
  std::thread writer([&] {
    written = first->WriteInput(data.data(), data.size());
    // End of input has to travel through both tools: no other tool may hold this pipe's end.
    n_test::ClosePipe(first->stdinWrite);
  });
  const std::string received = CollectOutput(*second, second->stdoutRead, 60000);
  writer.join();

  EXPECT_TRUE(written);
  EXPECT_EQ(received.size(), data.size());
  EXPECT_TRUE(received == data) << "the bytes differ";
  EXPECT_EQ(first->Wait(10000), WaitResult::Succeeded);
  EXPECT_FALSE(second->HasProcess());
  EXPECT_EQ(second->exitCode, 0u);
}

// Drains the pipe, then reports whether anything more arrives within `ms`.
bool WritesWithin(ChildProcess& writer, std::uint32_t ms) {
  while (const std::uint32_t n = BytesWaiting(writer.stdoutRead)) {
    ReadWaitingBytes(writer.stdoutRead, n);
  }
  for (std::uint32_t waited = 0; waited < ms; waited += 10) {
    Pause(10);
    if (BytesWaiting(writer.stdoutRead) != 0) return true;
  }
  return false;
}

TEST(ChildProcess, SuspendStopsAWriterUntilEverySuspendIsResumed) {
  auto writer = LaunchChild(L" write", Pipes(false, true, false));
  ASSERT_TRUE(WritesWithin(*writer, 5000));

  writer->SuspendAll();
  Pause(100);  // a write under way when the threads stopped may still land
  EXPECT_FALSE(WritesWithin(*writer, 400));

  // Suspensions add up: the second one needs a second resume.
  writer->SuspendAll();
  writer->ResumeAll();
  EXPECT_FALSE(WritesWithin(*writer, 300));
  writer->ResumeAll();
  EXPECT_TRUE(WritesWithin(*writer, 5000));
  EXPECT_EQ(writer->Wait(0), WaitResult::Running);
}

TEST(ChildProcess, ReleaseKillsARunningTool) {
  for (const wchar_t* arguments : {L" write", L" sleep 60000"}) {
    auto child = LaunchChild(arguments, Pipes(true, true, true));
    const std::uint32_t id = child->processId;
    ASSERT_NE(id, 0u);
    if (std::wstring(arguments) == L" write") child->SuspendAll();  // a frozen tool dies as well
    const auto start = std::chrono::steady_clock::now();
    child->Release();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(child->HasProcess());
    EXPECT_EQ(child->processId, 0u);
    EXPECT_EQ(child->stdinWrite, kNoPipe);
    EXPECT_EQ(child->stdoutRead, kNoPipe);
    EXPECT_EQ(child->stderrRead, kNoPipe);
    EXPECT_TRUE(n_test::ProcessEnds(id, 0));
    child->Release();  // twice is harmless
  }
}

TEST(ChildProcess, ToolsDieWithTheProgramThatLaunchedThem) {
  // The helper plays the program: it launches a sleeper as a tool; killing the helper
  // must take the sleeper along.
  auto helper = LaunchChild(L" spawn-sleeper", Pipes(false, true, false));
  std::string line;
  for (int waited = 0; waited < 10000 && line.find('\n') == std::string::npos; waited += 5) {
    if (const std::uint32_t n = BytesWaiting(helper->stdoutRead)) {
      line += ReadWaitingBytes(helper->stdoutRead, n);
    } else {
      Pause(5);
    }
  }
  ASSERT_NE(line.find('\n'), std::string::npos) << "the helper did not report its sleeper";
  const std::uint32_t sleeper = static_cast<std::uint32_t>(std::stoul(line));
  ASSERT_NE(sleeper, 0u);
  EXPECT_FALSE(n_test::ProcessEnds(sleeper, 0));

  helper->Release();  // TerminateProcess / SIGKILL: the helper gets no chance to clean up
  EXPECT_TRUE(n_test::ProcessEnds(sleeper, 10000)) << "the sleeper outlived its program";
}

TEST(ChildProcess, ReadWaitingWidensEachByteToOneUnit) {
  auto child = LaunchChild(L" err 41e9 out 4f4b", Pipes(false, true, true));
  EXPECT_EQ(child->Wait(10000), WaitResult::Succeeded);
  ASSERT_EQ(BytesWaiting(child->stderrRead), 2u);
  EXPECT_EQ(ReadWaiting(child->stderrRead, 2), std::wstring(L"A\u00E9"));
  EXPECT_EQ(BytesWaiting(child->stderrRead), 0u);
  ASSERT_EQ(BytesWaiting(child->stdoutRead), 2u);
  EXPECT_EQ(ReadWaitingBytes(child->stdoutRead, 2), "OK");
  EXPECT_EQ(BytesWaiting(kNoPipe), 0u);
}

TEST(ChildProcess, WritingToAToolThatHasEndedFailsWithoutHarm) {
  auto child = LaunchChild(L" exit 0", Pipes(true, false, false));
  EXPECT_EQ(child->Wait(10000), WaitResult::Succeeded);
  const std::string data(1024 * 1024, 'x');  // more than the pipe holds
  EXPECT_FALSE(child->WriteInput(data.data(), data.size()));
  EXPECT_FALSE(child->WriteInput(data.data(), 1));

  auto noInput = LaunchChild(L" exit 0", LaunchOptions());
  EXPECT_FALSE(noInput->WriteInput("x", 1));
}

TEST(ChildProcess, ArgumentsAndCurrentFolderReachTheTool) {
  n_test::t_ScratchFolder folder;
  ASSERT_FALSE(folder.Wide().empty());
  const std::wstring subfolder = folder.File(L"with space");
  ASSERT_TRUE(n_test::MakeFolder(subfolder));

  auto child = LaunchChild(L" cwd args plain \"two words\" \"\" tail\\\"quote back\\slash",
                           Pipes(false, true, false), &subfolder);
  const std::string output = CollectOutput(*child, child->stdoutRead, 10000);
  EXPECT_EQ(child->exitCode, 0u);
  const std::string expected = "plain\ntwo words\n\ntail\"quote\nback\\slash\n";
  ASSERT_GT(output.size(), expected.size());
  EXPECT_EQ(output.substr(output.size() - expected.size()), expected);
  const std::string cwd = output.substr(0, output.size() - expected.size());
  EXPECT_NE(cwd.find("with space\n"), std::string::npos) << cwd;
}

}  // namespace
}  // namespace n_pov::n_system
