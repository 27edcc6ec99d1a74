// Why a task failed: a numbered reason with a fixed English message (never translated).
#pragma once

#include <cstdint>
#include <string>

namespace n_pov {

enum ErrorCode : std::uint32_t {
  kErrorUnknown = 0,
  kErrorUnpackTools = 1,
  kErrorSourcePath = 2,
  kErrorSourceMissing = 3,
  kErrorSourceType = 4,
  kErrorNoVideo = 5,
  kErrorUpsampling = 6,
  kErrorYcbcrToRgb = 7,
  kErrorOddWidth = 8,   // no stage raises it: odd sizes drop the stream instead
  kErrorOddHeight = 9,  // likewise
  kErrorHardLink = 10,
  kErrorDeleteOutput = 11,
  kErrorDeleteTempFolder = 12,
  kErrorCreateTempFolder = 13,
  kErrorLaunchX264 = 14,
  kErrorX264 = 15,
  kErrorLaunchX265 = 16,
  kErrorX265 = 17,
  kErrorLaunchAudioEncoder = 18,
  kErrorAudioEncoder = 19,
  kErrorLaunchMuxer = 20,
  kErrorMuxer = 21,
  kErrorLaunchProxy = 22,
  kErrorProxyMediaInfo = 23,
  kErrorProxyAudio = 24,
  kErrorProxyVideo = 25,
  // Refusals that keep the user's files safe: each ends the task before any tool starts.
  kErrorSourceNotRegular = 26,   // a FIFO, socket, device or folder would hang or mislead the proxy
  kErrorResultClash = 27,        // another source of the queue writes a result of the same name
  kErrorLogInUse = 28,           // another running task holds the log open
  kErrorScriptLinkTaken = 29,    // the script link's name is a user's own file
  kErrorOutputFolder = 30,       // the result cannot be written beside the source
  kErrorOutputNameTooLong = 31,  // the result's name is longer than the file system allows
  kErrorPlaceResult = 32,        // the results could not all be placed; older ones are kept
  kErrorResultReplacesSource = 33,  // the result's name is a source's of the queue (or its own)
};

constexpr std::uint32_t kErrorCodeCount = 34;

// The table's message; "unknown" for a code above the last.
const wchar_t* ErrorMessage(ErrorCode code);

// The task's status text after a failure: the message, then " ( detail )" unless detail is 0.
std::wstring FailureStatusText(ErrorCode code, std::uint32_t detail);

}  // namespace n_pov
