// Names of a task's results beside its source, and of its files in the temporary folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "bundle/wire/media_info.h"
#include "engine/error_code.h"

namespace n_pov {

// base = source folder + output name. MP4: base + ".mp4". Raw streams: one name per kept
// video stream (".N.264" or ".N.hevc"), then, when there is audio and an audio command, one
// per kept audio stream (".N.aac").
std::vector<std::wstring> MakeOutputNames(const std::wstring& base, const Preset& preset,
                                          std::size_t videoCount, std::size_t audioCount);

// The extension of a result whose name a source could have: ".mp4" for a muxed result; empty
// for raw streams, whose names carry a stream number (".0.264") that no source name has.
std::wstring ResultExtension(const Preset& preset);

// What the file system says about the folder a task's results go to.
struct t_ResultFolderFacts {
  std::uint32_t writeError = 0;   // 0 when files can be made there, else the system's code
  std::size_t maxNameLength = 0;  // in the units of nameLength
  std::uint32_t nameTooLongError = 0;
  std::function<std::size_t(const std::wstring&)> nameLength;
};
struct t_ResultFolderCheck {
  ErrorCode code = kErrorUnknown;  // kErrorUnknown: nothing stands in the way
  std::uint32_t detail = 0;
};
// Whether files of these names (no folder part) can be made in that folder, so that a task
// that could never place its results fails before it encodes.
t_ResultFolderCheck CheckResultFolder(const std::vector<std::wstring>& names,
                                      const t_ResultFolderFacts& facts);

// In the temporary folder: "aK.aac" for kept audio stream K, "vN.264"/"vN.hevc" for the video
// stream whose own number is N.
std::wstring AudioFileName(const std::wstring& tempFolder, std::size_t position);
std::wstring VideoFileName(const std::wstring& tempFolder, const VideoStreamInfo& stream,
                           t_EncoderTool encoderTool);

// The hard link to an AVI or media source in the temporary folder: "src" and the source's own
// extension, lower-cased ("src.avi", "src.mkv"), so that the proxy's probing and the log show
// what the file is.
std::wstring SourceLinkName(const std::wstring& sourcePath);
extern const wchar_t* const kScriptLinkName;  // "~kivo_encoder.tmp.avs", in the source's folder
extern const wchar_t* const kStatsFileName;   // "srs.stats"
extern const wchar_t* const kMuxOutputName;   // "out.mp4"

}  // namespace n_pov
