// The argument strings given to the audio encoder, the video encoders and the muxer.
// Each starts with the preset's own command text (which, when not empty, begins with one
// blank); every piece appended here begins with a blank too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "app/video_settings.h"
#include "bundle/wire/media_info.h"
#include "tools/tool_archive.h"

namespace n_pov {

// A path as one argument between double quotes, for the Windows command-line rules that the
// tools' argument splitter follows on both platforms. Ordinary paths come out as "path"
// unchanged; a double quote inside (possible in POSIX names) or backslashes before one or
// before the closing quote are escaped so the path can never split into extra arguments.
std::wstring QuotedPath(const std::wstring& path);

// x264 for encoder rows 0 and 1, x265 for the others.
bool IsX264Tool(t_EncoderTool encoderTool);
// The tool-table row of a preset's encoder: the preset names rows by number.
t_ToolIndex ToolOf(t_EncoderTool encoderTool);

// " -if - -of \"F\"" after the preset's audio command.
std::wstring AudioCommandLine(const Preset& preset, const std::wstring& audioFile);

struct t_VideoPass {
  std::uint8_t pass;        // passes started for this stream, this one included (1 on the first)
  bool logging;             // a log file is written for the task
  std::wstring statsFile;   // the encoder's multi-pass statistics file
  std::wstring videoFile;   // where this stream's encoded file goes
  std::wstring nullDevice;  // "NUL" / "/dev/null": the first pass's discarded output
};

// The field order the encoder is told to keep. x264 codes the fields as they are; only
// when the proxy neither resizes the picture down its height nor turns it do the fields reach
// it whole. x265 is given frames: it keeps fields only as separate pictures, which the
// common decoders then show one by one at half height.
t_FieldOrder KeptFieldOrder(const Preset& preset, const VideoSettings& settings,
                            const VideoStreamInfo& stream);
// The log's line about an interlaced stream (what became of its fields); empty for others.
std::wstring InterlaceNote(const Preset& preset, const VideoSettings& settings,
                           const VideoStreamInfo& stream, std::size_t streamIndex);

// The source's colour description as the encoders' options: only what the source states,
// so that sources that say nothing keep the command lines they always had. HDR10's mastering
// display and light levels go along. The matrix is left out for RGB output.
std::wstring ColourDescription(const Preset& preset, const VideoSettings& settings,
                               const VideoStreamInfo& stream);
// The log's line about an HDR stream (PQ or HLG transfer); empty for others.
std::wstring HdrNote(const Preset& preset, const VideoStreamInfo& stream, std::size_t streamIndex);

std::wstring VideoCommandLine(const Preset& preset, const VideoSettings& settings,
                              const VideoStreamInfo& stream, const t_VideoPass& pass);

// Video files pair with the kept video streams at the same position (their frame rates),
// audio files with the kept audio streams (their language and default flag, when the source
// gives them).
std::wstring MuxCommandLine(const Preset& preset, const std::vector<std::wstring>& videoFiles,
                            const std::vector<VideoStreamInfo>& videoStreams,
                            const std::vector<std::wstring>& audioFiles,
                            const std::vector<AudioStreamInfo>& audioStreams,
                            const std::wstring& muxOutput);

}  // namespace n_pov
