/*
 * Maps each failure code to a fixed English message and builds the task's status text from the
 * message and an optional system detail number.
 */
#include "engine/error_code.h"

namespace n_pov {

namespace {
// The table is indexed by the code, so its order and length must match the enumeration and
// kErrorCodeCount.
const wchar_t* const kMessages[kErrorCodeCount] = {
    L"unknown error",
    L"failed to unpack tools",
    L"source file path is not correct",
    L"source file does not exist",
    L"source file type is not supported",
    L"source file contains no suitable video streams",
    L"upsampling is not a good idea",
    L"converting YCbCr to RGB is not a good idea",
    L"input video width must be multiple of 2",
    L"input video height must be multiple of 2",
    L"failed to create a hard link",
    L"failed to delete existing output file",
    L"failed to delete temp folder",
    L"failed to create temp folder",
    L"failed to launch x264",
    L"x264 returned an error",
    L"failed to launch x265",
    L"x265 returned an error",
    L"failed to launch NeroAAC",
    L"NeroAAC returned an error",
    L"failed to launch l-smash",
    L"l-smash returned an error",
    L"failed to launch ZIZivav",
    L"ZIZivav failed to retrieve media info",
    L"ZIZivav failed to transfer audio stream",
    L"ZIZivav failed to transfer video stream",
    L"source file is not a regular file",
    L"another source of the queue writes the same result",
    L"log file is in use by another task",
    L"a file of the script link's name is in the source folder",
    L"result folder is not writable",
    L"result file name is too long",
    L"failed to place the results, older results are kept",
    L"the result would replace a source of the queue",
};
}  // namespace

const wchar_t* ErrorMessage(ErrorCode code) {
  // Any code from 34 upward gives "unknown", which is distinct from code 0's "unknown error".
  return code < kErrorCodeCount ? kMessages[code] : L"unknown";
}

std::wstring FailureStatusText(ErrorCode code, std::uint32_t detail) {
  std::wstring text = ErrorMessage(code);
  // Code 3 with detail 2 gives "source file does not exist ( 2 )". A detail of 0 adds nothing.
  if (detail != 0) text += L" ( " + std::to_wstring(detail) + L" )";
  return text;
}

}  // namespace n_pov
