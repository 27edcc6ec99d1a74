// The stages of a task's run: prepare and probe, encode audio, encode video pass by pass,
// mux, place the results, clean up. Every failure goes through FailTask, which ends the stage
// that called it.
#include <cstring>

#include "engine/command_lines.h"
#include "engine/error_code.h"
#include "engine/output_names.h"
#include "engine/pipe_text.h"
#include "engine/progress.h"
#include "engine/result_placement.h"
#include "engine/task_run.h"
#include "engine/transfer_failure.h"
#include "system/file.h"
#include "system/fs.h"
#include "system/interrupt.h"

namespace n_pov {

using n_system::CurrentTime;
using n_system::FileExists;
using n_system::LastSystemError;

void t_TaskRun::StartTask() {
  Task& t = Current();
  const Preset& r = *t.preset;
  plan_ = t_TaskPlan();
  t.startTime = CurrentTime();
  t.state = kProcessing;
  t.statusText = texts_.preparing;
  // A probe-only run plans with the task's logging flag but leaves an earlier log alone.
  if (options_.logging && !options_.probeOnly) {
    // A log that another task (of any process) holds open stays that task's alone.
    if (!OpenLog(log_, t.logPath) && n_system::IsInUseError(LastSystemError())) {
      return FailTask(kErrorLogInUse, 0);
    }
    t.logRequested = 1;
  }
  LogPreset();
  log_.Write(L"using \"%s\" source file\r\n", t.sourcePath);

  if (t.sourceKind == kSourceKindUnset) return FailTask(kErrorSourceType, 0);
  if (t.pathInvalid) return FailTask(kErrorSourcePath, 0);
  if (!t.sourceExists) return FailTask(kErrorSourceMissing, 0);
  // The proxy would wait forever on a FIFO's writer, or read a device without end.
  if (t.sourceNotRegular) return FailTask(kErrorSourceNotRegular, 0);

  const std::wstring base = TempFolderFor(t.sourcePath);
  // The temporary folder is emptied and the script link replaced below: a source that is
  // itself one of those must not be destroyed with them, by whatever path it was named.
  std::wstring resolved = n_system::ResolvedPath(t.sourcePath);
  if (resolved.empty()) resolved = t.sourcePath;
  if (IsWorkingFile(t, resolved)) {
    log_.Write(L"using \"%s\" as temp folder\r\n", base);
    return FailTask(kErrorSourcePath, 0);
  }
  // An encode whose results could never be placed fails now, not after the encoding.
  if (!options_.probeOnly && !CheckResultFolderFor(t, 1, 1)) return;
  if (!PrepareTempFolder(base)) return;

  if (!ChooseSourceLink()) return;
  if (!LinkSource(t.sourcePath)) return;

  work_.statsFile = work_.tempFolder + kStatsFileName;
  if (r.muxerTool != kNoMuxer) work_.muxOutput = work_.tempFolder + kMuxOutputName;
  log_.Stamp();
  log_.Write(L"retrieving media info...\r\n");
  stage_ = &t_TaskRun::AwaitMediaInfo;
  SendRequest(kProbe, nullptr, 0);
}

// The name the source is linked under: in the temporary folder, or for a script a fixed name
// beside it, in place of a link an earlier run left there.
bool t_TaskRun::ChooseSourceLink() {
  const Task& t = Current();
  if (!IsScriptKind(t.sourceKind)) {
    work_.sourceLink = work_.tempFolder + SourceLinkName(t.sourcePath);
    return true;
  }
  const std::wstring link = t.sourceFolder + kScriptLinkName;
  if (FileExists(link)) {
    // Only a second name of some file can be a link left behind; a file with no other name
    // (or a symbolic link, a folder) is the user's own and stays.
    if (n_system::HardLinkCount(link) < 2) {
      FailTask(kErrorScriptLinkTaken, 0);
      return false;
    }
    n_system::RemoveFile(link);
    if (FileExists(link)) {
      FailTask(kErrorHardLink, LastSystemError());
      return false;
    }
  }
  work_.sourceLink = link;
  return true;
}

// The preset the task runs with, as the log's first lines.
void t_TaskRun::LogPreset() {
  const Preset& r = *Current().preset;
  log_.Stamp();
  log_.Write(
      L"starting new task\r\nusing \"%s\" preset:\r\n\taudio cmd \"%s\"\r\n\tvideo cmd "
      L"\"%s\"\r\n\tbit depth %u\r\n"
      L"\tpass count %u\r\n\tcolorspace \"%s\"\r\n\tsubsampling \"%s\"\r\n\tcolorspace conversion "
      L"standard \"%s\"\r\n"
      L"\tcolorspace range \"%s\"\r\n",
      r.name, r.audioCmd, r.videoCmd, r.bitDepth, r.passCount, ColorSpaceName(r.colorSpace),
      SubsamplingName(r.subsampling), StandardName(r.standard), RangeName(r.outputRange));
  if (r.maxWidth + r.maxHeight == 0) {
    log_.Write(L"\tresolution is not capped\r\n");
  } else {
    log_.Write(L"\tresolution cap %ux%u\r\n\tresize method \"%s\"\r\n", r.maxWidth, r.maxHeight,
               ResizeMethodName(r.resizeMethod));
  }
  if (r.baseBitrate != 0) {
    log_.Write(L"\tbase bitrate %u\r\n", r.baseBitrate);
    if (r.maxBitrate != 0) log_.Write(L"\tbitrate cap %u\r\n", r.maxBitrate);
  }
}

// Claims the temporary folder (or a free sibling while other processes hold it) and unpacks
// the tools into it. A drive where no folder can be had gets one in the user's temporary
// folder instead. Fails the task and returns false when that cannot be done.
bool t_TaskRun::PrepareTempFolder(const std::wstring& base) {
  const t_ToolFolder::t_Outcome outcome = folder_.Prepare(base);
  const t_TempFolderClaim& claim = folder_.Claim();
  for (const t_TempFolderClaim::t_PassedOver& skipped : claim.PassedOverFolders()) {
    log_.Write(L"temp folder \"%s\" passed over: %s ( %u )\r\n", skipped.folder,
               TempFolderVerdictText(skipped.verdict), skipped.error);
  }
  if (outcome == t_ToolFolder::t_Outcome::kClaimFailed) {
    log_.Write(L"using \"%s\" as temp folder\r\n", base);
    if (claim.FailedStep() == t_TempFolderClaim::t_Failure::kCreate && !work_.userTemp &&
        !n_system::InterruptRequested()) {
      log_.Write(L"no temp folder can be made there (error #%u), using the user's temp folder\r\n",
                 claim.Error());
      return MoveToUserTempFolder();
    }
    FailTask(claim.FailedStep() == t_TempFolderClaim::t_Failure::kEmpty ? kErrorDeleteTempFolder
                                                                        : kErrorCreateTempFolder,
             claim.Error());
    return false;
  }
  work_.tempFolder = folder_.Folder();
  log_.Write(L"using \"%s\" as temp folder\r\n", work_.tempFolder);
  if (outcome == t_ToolFolder::t_Outcome::kReady) return true;
  FailTask(kErrorUnpackTools, LastSystemError());
  return false;
}

// Lets the temporary folder on the source's drive go for one in the user's temporary folder.
bool t_TaskRun::MoveToUserTempFolder() {
  folder_.Release();
  work_.tempFolder.clear();
  work_.userTemp = true;
  return PrepareTempFolder(n_system::UserTempFolder() + TempFolderFor(L""));
}

// Hard-links the source (the file its path names, links followed) to work_.sourceLink. An AVI or
// media source whose folder is another mount than the temporary folder's (a bind mount, say) gets
// a temporary folder beside itself instead, where the link cannot cross anything. Where the
// drive can make no link at all (FAT, read-only media, some shares), the proxy reads the
// source in place and the task works in the user's temporary folder.
bool t_TaskRun::LinkSource(const std::wstring& target) {
  const Task& t = Current();
  if (n_system::CreateHardLink(work_.sourceLink, target)) {
    work_.proxySource = IsScriptKind(t.sourceKind) ? kScriptLinkName : work_.sourceLink;
    return true;
  }
  std::uint32_t error = LastSystemError();
  if (!IsScriptKind(t.sourceKind) && n_system::IsCrossDeviceError(error) && !work_.userTemp) {
    const std::wstring beside = t.sourceFolder + TempFolderFor(L"");
    if (beside != work_.tempFolder) {
      folder_.Release();
      work_.tempFolder.clear();
      if (!PrepareTempFolder(beside)) return false;
      work_.sourceLink = work_.tempFolder + SourceLinkName(t.sourcePath);
      if (n_system::CreateHardLink(work_.sourceLink, target)) {
        work_.proxySource = work_.sourceLink;
        return true;
      }
      error = LastSystemError();
    }
  }
  if (!n_system::IsNoHardLinkError(error)) {
    FailTask(kErrorHardLink, error);
    return false;
  }
  // Nothing of ours under that name: the clean-up must not remove anything there.
  work_.sourceLink.clear();
  work_.proxySource = t.sourcePath;
  log_.Write(L"no hard link to the source can be made (error #%u), reading it in place\r\n", error);
  return work_.userTemp || MoveToUserTempFolder();
}

// The results' folder and names for the given stream counts, and the log's name when one is
// written. Fails the task and returns false when they cannot be made.
bool t_TaskRun::CheckResultFolderFor(const Task& t, std::size_t videoCount,
                                     std::size_t audioCount) {
  std::vector<std::wstring> names =
      MakeOutputNames(t.outputName, *t.preset, videoCount, audioCount);
  if (t.logRequested) names.push_back(t.logPath.substr(t.sourceFolder.size()));
  t_ResultFolderFacts facts;
  facts.writeError = n_system::FolderWriteError(t.sourceFolder);
  facts.maxNameLength = n_system::MaxNameLength(t.sourceFolder);
  facts.nameTooLongError = n_system::kNameTooLongError;
  facts.nameLength = n_system::NativeNameLength;
  const t_ResultFolderCheck check = CheckResultFolder(names, facts);
  if (check.code == kErrorUnknown) return true;
  FailTask(check.code, check.detail);
  return false;
}

bool t_TaskRun::IsWorkingFile(const Task& t, const std::wstring& resolvedSource) const {
  const bool ignoreCase = n_system::kPathsIgnoreCase;
  if (LiesInTempFolder(resolvedSource, n_system::kPathSeparator, ignoreCase) ||
      LiesInTempFolder(t.sourcePath, n_system::kPathSeparator, ignoreCase)) {
    return true;
  }
  if (!IsScriptKind(t.sourceKind)) return false;
  // The script link beside a script, named directly or through a link.
  for (const std::wstring* path : {&t.sourcePath, &resolvedSource}) {
    const std::size_t name = path->rfind(n_system::kPathSeparator);
    if (SameFileName(path->substr(name == std::wstring::npos ? 0 : name + 1), kScriptLinkName,
                     ignoreCase)) {
      return true;
    }
  }
  return false;
}

void t_TaskRun::AwaitMediaInfo() {
  Task& t = Current();
  const Preset& r = *t.preset;
  const n_system::WaitResult w = proxy_->Wait(0);
  // Drained whether or not a log is open: a source whose decoder warns a lot would fill the
  // pipe and stop the proxy for good.
  if (const std::uint32_t waiting = n_system::BytesWaiting(proxy_->stderrRead)) {
    const std::wstring text = ReadWaiting(proxy_->stderrRead, waiting);
    if (log_.IsOpen()) log_.Write(L"[avproxy] %s\r\n", text);
  }
  if (w == n_system::WaitResult::Running) return;
  if (w == n_system::WaitResult::Failed) return FailTask(kErrorProxyMediaInfo, proxy_->exitCode);

  ReadMediaInfo();
  proxy_.reset();
  LogMediaInfo();
  plan_.probed = true;
  plan_.reported = work_.media;
  if (const std::optional<ErrorCode> refusal = CheckMediaInfo(work_.media, r)) {
    return FailTask(*refusal, 0);
  }

  work_.outputFiles = MakeOutputNames(t.sourceFolder + t.outputName, r, work_.media.video.size(),
                                      work_.media.audio.size());
  t.progress += 1;
  if (options_.probeOnly) {
    RecordPlan();
    return CleanUp();
  }
  // Many streams make longer raw stream names than the check at the start assumed.
  if (!CheckResultFolderFor(t, work_.media.video.size(), work_.media.audio.size())) return;
  t.steps.planned = PlanSteps(work_.media, r);
  if (!work_.media.audio.empty() && !r.audioCmd.empty()) return StartAudioStream();
  t.progress += 8;
  StartVideoPass();
}

void t_TaskRun::RecordPlan() {
  const Preset& r = *Current().preset;
  plan_.accepted = true;
  plan_.kept = work_.media;
  plan_.videoSettings = DeriveVideoSettings(work_.media.video.front(), r);
  plan_.launches =
      PlanLaunches(r, work_.tempFolder, work_.media, options_.logging, n_system::kNullDevice);
  plan_.outputFiles = work_.outputFiles;
}

bool t_TaskRun::LaunchTool(t_ToolIndex tool, n_system::t_PipeHandle input, std::uint32_t pipeSize,
                           ErrorCode failureCode) {
  log_.Write(L"launching \"%s\" with \"%s\" arguments\r\n", folder_.Tools()[tool],
             work_.toolArguments);
  n_system::LaunchOptions options;
  options.inputHandle = input;
  options.outputPipeSize = pipeSize;
  options.errorPipeSize = pipeSize;
  tool_ =
      n_system::ChildProcess::Launch(folder_.Tools()[tool], work_.toolArguments, nullptr, options);
  if (tool_->HasProcess()) return true;
  FailTask(failureCode, tool_->lastError);
  return false;
}

void t_TaskRun::LogWaiting(n_system::t_PipeHandle pipe) {
  const std::uint32_t waiting = n_system::BytesWaiting(pipe);
  if (waiting) log_.Write(L"%s", ReadWaiting(pipe, waiting));
}

void t_TaskRun::StartAudioStream() {
  Task& t = Current();
  t.statusText = texts_.encodingAudio;
  BeginNextStep(t.steps);
  const std::size_t k = work_.audioFiles.size();
  log_.Stamp();
  log_.Write(L"encoding audio stream #%u...\r\n", k);
  work_.audioFiles.push_back(AudioFileName(work_.tempFolder, k));
  stage_ = &t_TaskRun::AwaitAudio;
  if (!SendRequest(kTransferAudio, &work_.media.audio[k], sizeof(AudioStreamInfo))) return;
  work_.toolArguments = AudioCommandLine(*t.preset, work_.audioFiles.back());
  LaunchTool(kToolAudioEncoder, proxy_->stdoutRead, options_.logging ? n_system::kPipeSize : 0,
             kErrorLaunchAudioEncoder);
}

void t_TaskRun::AwaitAudio() {
  Task& t = Current();
  if (proxy_ && proxy_->HasProcess()) {
    work_.proxyEnd = proxy_->Wait(0);
    if (const std::optional<std::uint8_t> p = ReadProxyProgress()) {
      t.steps.percent = *p;
      t.progress = AudioProgress(static_cast<unsigned>(work_.audioFiles.size()),
                                 static_cast<unsigned>(work_.media.audio.size()), *p);
    }
  }
  n_system::WaitResult toolEnd = n_system::WaitResult::Succeeded;
  if (tool_ && tool_->HasProcess()) {
    toolEnd = tool_->Wait(0);
    if (options_.logging) {
      LogWaiting(tool_->stdoutRead);
      LogWaiting(tool_->stderrRead);
    }
  }
  if (FailedTransfer(kErrorProxyAudio, kErrorAudioEncoder, toolEnd)) return;
  if (toolEnd == n_system::WaitResult::Running) return;
  proxy_.reset();
  tool_.reset();
  if (work_.audioFiles.size() < work_.media.audio.size()) return StartAudioStream();
  log_.Write(L"done encoding audio stream\r\n");
  t.progress = kAudioDoneProgress;
  StartVideoPass();
}

void t_TaskRun::StartVideoPass() {
  Task& t = Current();
  const Preset& r = *t.preset;
  const bool first = work_.pass == 0;
  const std::size_t i = first ? work_.videoFiles.size() : work_.videoFiles.size() - 1;
  const VideoStreamInfo& s = work_.media.video[i];
  log_.Stamp();
  log_.Write(L"encoding video stream #%u, pass #%u...\r\n", i, work_.pass + 1u);
  t.statusText = texts_.encodingVideo;
  BeginNextStep(t.steps);
  stage_ = &t_TaskRun::AwaitVideoPass;
  const bool x264 = IsX264Tool(r.encoderTool);
  if (first) {
    work_.videoSettings = DeriveVideoSettings(s, r);
    log_.Write(L"using %s standard \r\n", StandardName(work_.videoSettings.standard));
    const std::wstring fields = InterlaceNote(r, work_.videoSettings, s, i);
    if (!fields.empty()) log_.Write(L"%s", fields);
    const std::wstring hdr = HdrNote(r, s, i);
    if (!hdr.empty()) log_.Write(L"%s", hdr);
    work_.videoFiles.push_back(VideoFileName(work_.tempFolder, s, r.encoderTool));
  }
  // The stream record, then the settings block: size, depth, colour, resize.
  const t_VideoSettingsBlock& block = work_.videoSettings;
  std::uint8_t payload[sizeof(VideoStreamInfo) + sizeof(t_VideoSettingsBlock)];
  std::memcpy(payload, &s, sizeof(VideoStreamInfo));
  std::memcpy(payload + sizeof(VideoStreamInfo), &block, sizeof(t_VideoSettingsBlock));
  if (!SendRequest(kTransferVideo, payload, sizeof payload)) return;
  ++work_.pass;
  work_.toolArguments = VideoCommandLine(r, work_.videoSettings, s,
                                         {work_.pass, options_.logging, work_.statsFile,
                                          work_.videoFiles.back(), n_system::kNullDevice});
  LaunchTool(ToolOf(r.encoderTool), proxy_->stdoutRead, n_system::kPipeSize,
             x264 ? kErrorLaunchX264 : kErrorLaunchX265);
}

void t_TaskRun::AwaitVideoPass() {
  Task& t = Current();
  const Preset& r = *t.preset;
  const unsigned videoCount = static_cast<unsigned>(work_.media.video.size());
  const unsigned filesMade = static_cast<unsigned>(work_.videoFiles.size());
  if (proxy_ && proxy_->HasProcess()) {
    work_.proxyEnd = proxy_->Wait(0);
    if (const std::optional<std::uint8_t> p = ReadProxyProgress()) {
      t.steps.percent = *p;
      t.progress = VideoPassProgress(filesMade, work_.pass, videoCount, r.passCount, *p);
    }
  }
  n_system::WaitResult toolEnd = n_system::WaitResult::Succeeded;
  if (tool_ && tool_->HasProcess()) {
    toolEnd = tool_->Wait(0);
    LogWaiting(tool_->stdoutRead);
    const std::uint32_t waiting = n_system::BytesWaiting(tool_->stderrRead);
    if (waiting) {
      const std::wstring chunk = ReadWaiting(tool_->stderrRead, waiting);
      log_.Write(L"%s", chunk);
      const std::wstring line = LastLine(chunk);
      // A chunk of bare line ends says nothing new; keep the line shown before.
      if (t.state != kPaused && !line.empty()) {
        t.statusText = VideoPassText(texts_, work_.pass, r.passCount) + L"\n" + line;
      }
    }
  }
  if (FailedTransfer(kErrorProxyVideo, IsX264Tool(r.encoderTool) ? kErrorX264 : kErrorX265,
                     toolEnd)) {
    return;
  }
  if (toolEnd == n_system::WaitResult::Running) return;
  proxy_.reset();
  tool_.reset();
  if (filesMade >= videoCount && work_.pass >= r.passCount) {
    log_.Write(L"\r\ndone encoding video stream\r\n");
    if (r.muxerTool == kNoMuxer) return FinishTask();
    return StartMux();
  }
  t.progress = VideoPassDoneProgress(filesMade, work_.pass, videoCount, r.passCount);
  if (work_.pass >= r.passCount) work_.pass = 0;
  StartVideoPass();
}

// Fails the task when a transfer's proxy or encoder failed, naming the first cause (see
// JudgeTransfer). An encoder that failed while the proxy still runs waits for the proxy's end:
// the proxy's own failure may be what ended the encoder's input.
bool t_TaskRun::FailedTransfer(ErrorCode proxyCode, ErrorCode toolCode,
                               n_system::WaitResult toolEnd) {
  if (toolEnd == n_system::WaitResult::Failed && work_.proxyEnd == n_system::WaitResult::Running &&
      proxy_ && proxy_->HasProcess()) {
    work_.proxyEnd = proxy_->Wait(kProxyEndWaitMs);
  }
  const std::uint32_t proxyExit = proxy_ ? proxy_->exitCode : 0;
  switch (JudgeTransfer(work_.proxyEnd, proxyExit, toolEnd)) {
    case t_TransferFailure::kProxy: FailTask(proxyCode, proxyExit); return true;
    case t_TransferFailure::kTool: FailTask(toolCode, tool_->exitCode); return true;
    case t_TransferFailure::kNone: break;
  }
  return false;
}

void t_TaskRun::StartMux() {
  Task& t = Current();
  log_.Stamp();
  log_.Write(L"muxing...\r\n");
  t.statusText = texts_.muxing;
  BeginNextStep(t.steps);
  stage_ = &t_TaskRun::AwaitMux;
  work_.toolArguments = MuxCommandLine(*t.preset, work_.videoFiles, work_.media.video,
                                       work_.audioFiles, work_.media.audio, work_.muxOutput);
  LaunchTool(kToolMuxer, n_system::kNoPipe, options_.logging ? n_system::kPipeSize : 0,
             kErrorLaunchMuxer);
}

void t_TaskRun::AwaitMux() {
  const n_system::WaitResult w = tool_->Wait(0);
  if (options_.logging) {
    LogWaiting(tool_->stdoutRead);
    LogWaiting(tool_->stderrRead);
  }
  if (w == n_system::WaitResult::Failed) return FailTask(kErrorMuxer, tool_->exitCode);
  if (w == n_system::WaitResult::Running) return;
  tool_.reset();
  log_.Write(L"done muxing\r\n");
  FinishTask();
}

void t_TaskRun::FinishTask() {
  Task& t = Current();
  log_.Stamp();
  log_.Write(L"moving result...\r\n");
  if (!PlaceResultFiles()) return;
  t.progress += 1;
  log_.Write(L"done moving result\r\n");
  t.progress = 100;
  t.state = kDone;
  t.finishTime = CurrentTime();
  t.resultPath = work_.outputFiles[0];
  for (const std::wstring& file : work_.outputFiles) t.resultBytes += n_system::FileSize(file);
  t.resultFiles = static_cast<std::uint32_t>(work_.outputFiles.size());
  log_.Stamp();
  log_.Write(L"task finished, thank you for using Kivo Encoder ^_^\r\n");
  CleanUp();
}

namespace {

// Placing's file operations on the real drives. From a temporary folder on the results'
// drive a new file gets its hidden name by a hard link; from the user's temporary folder by
// a rename, or a copy when that lies on another drive.
class t_DriveFiles final : public t_PlacementFiles {
 public:
  explicit t_DriveFiles(bool byLink) : byLink_(byLink) {}

  bool Exists(const std::wstring& path) override { return FileExists(path); }
  bool Stage(const std::wstring& from, const std::wstring& to) override {
    if (byLink_) return n_system::CreateHardLink(to, from);
    if (n_system::RenameToNew(from, to)) return true;
    return n_system::IsCrossDeviceError(LastSystemError()) && n_system::CopyToNew(from, to);
  }
  t_Kept Keep(const std::wstring& path, const std::wstring& keep) override {
    if (n_system::IsFolder(path)) {
      n_system::RemoveFile(path);  // refuses a folder, and leaves the system's code for it
      return t_Kept::kFailed;
    }
    if (n_system::CreateHardLink(keep, path)) return t_Kept::kLinked;
    return n_system::RenameToNew(path, keep) ? t_Kept::kMovedAside : t_Kept::kFailed;
  }
  bool RenameOver(const std::wstring& from, const std::wstring& to) override {
    return n_system::RenameOver(from, to);
  }
  bool Remove(const std::wstring& path) override { return n_system::RemoveFile(path); }
  std::uint32_t LastError() override { return LastSystemError(); }

 private:
  const bool byLink_;
};

}  // namespace

// Every result, or none: an older result of the same name survives any failure. A source
// that came into the queue while the task ran may bear the result's name: it is a user's
// file, so the task fails instead of replacing it.
bool t_TaskRun::PlaceResultFiles() {
  if (const Task* replaced = ReplacedSourceTask(*queue_, Current())) {
    const std::wstring source = replaced->sourcePath;
    Task& t = Current();
    log_.Write(L"%s is a source of the queue now, no result was placed\r\n", source);
    FailTask(kErrorResultReplacesSource, 0);
    t.statusText = ReplacedSourceStatusText(source);
    return false;
  }
  std::vector<t_ResultMove> moves;
  if (work_.muxOutput.empty()) {
    const std::size_t videoCount = work_.videoFiles.size();
    for (std::size_t i = 0; i < videoCount; ++i) {
      moves.push_back({work_.videoFiles[i], work_.outputFiles[i]});
    }
    for (std::size_t j = 0; j < work_.audioFiles.size(); ++j) {
      moves.push_back({work_.audioFiles[j], work_.outputFiles[videoCount + j]});
    }
  } else {
    moves.push_back({work_.muxOutput, work_.outputFiles[0]});
  }
  t_DriveFiles files(!work_.userTemp);
  const t_PlacementOutcome outcome =
      PlaceResults(moves, n_system::kPathSeparator, n_system::CurrentProcessId(), files);
  for (const std::size_t i : outcome.replaced) {
    log_.Write(L"output file %s already exists\r\n", moves[i].to);
    log_.Write(L"existing output file successfully deleted\r\n");
  }
  for (const std::wstring& leftover : outcome.leftovers) {
    log_.Write(L"could not remove %s\r\n", leftover);
  }
  if (outcome.placed) return true;
  log_.Write(L"could not place %s, no result was placed\r\n", moves[outcome.failedMove].to);
  FailTask(outcome.failedStep == t_PlacementOutcome::t_Step::kKeepOlder ? kErrorDeleteOutput
                                                                        : kErrorPlaceResult,
           outcome.error);
  return false;
}

void t_TaskRun::FailTask(ErrorCode code, std::uint32_t detail) {
  Task& t = Current();
  t.state = kError;
  t.finishTime = CurrentTime();
  t.errorCode = code;
  t.errorDetail = detail;
  t.statusText = FailureStatusText(code, detail);
  log_.Stamp();
  log_.Write(L"task failed: %s, error #%u\r\n", ErrorMessage(code), detail);
  CleanUp();
}

void t_TaskRun::CleanUp() {
  log_.Stamp();
  log_.Write(L"performing cleanup...\r\n");
  proxy_.reset();
  tool_.reset();
  if (!work_.sourceLink.empty()) {
    // Retried: on Windows a tool that was just killed may still hold the link open. An
    // interrupt ends the waits: the process is on its way out.
    for (int attempt = 0; attempt < n_system::kDeleteAttempts && FileExists(work_.sourceLink) &&
                          !n_system::IsFolder(work_.sourceLink);
         ++attempt) {
      if (n_system::RemoveFile(work_.sourceLink)) break;
      if (!n_system::SleepUnlessInterrupted(n_system::kDeletePauseMs)) break;
    }
  }
  // The tools stay for the next task; an interrupt means the process is on its way out.
  if (n_system::InterruptRequested()) {
    folder_.Release();
  } else {
    folder_.EndTask();
  }
  work_ = t_TaskWork();
  stage_ = &t_TaskRun::StartTask;
  ended_ = true;
  Current().ended = 1;
  log_.Write(L"done with cleanup\r\n");
  CloseLog(log_);
  NoteLogFailure(Current());
  log_.ClearFailure();
}

void t_TaskRun::NoteLogFailure(Task& t) {
  if (!log_.Failed() || t.logFailed) return;
  t.logFailed = 1;
  t.logError = log_.FailureCode();
}

}  // namespace n_pov
