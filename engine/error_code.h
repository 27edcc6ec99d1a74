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
};

constexpr std::uint32_t kErrorCodeCount = 26;

// The table's message; "unknown" for a code above 25.
const wchar_t* ErrorMessage(std::uint32_t code);

// The task's status text after a failure: the message, then " ( detail )" unless detail is 0.
std::wstring FailureStatusText(std::uint32_t code, std::uint32_t detail);

}  // namespace n_pov
