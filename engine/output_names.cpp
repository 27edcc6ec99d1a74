/*
 * Builds the names a task's files get: result names beside the source from the preset's muxer and
 * encoder tool, and names for encoded streams and the source link in the temporary folder.
 * CheckResultFolder tests result names against the folder's facts before any encoding.
 */
#include "engine/output_names.h"

#include "engine/command_lines.h"
#include "engine/source_kind.h"

namespace n_pov {

const wchar_t* const kScriptLinkName = L"~kivo_encoder.tmp.avs";
const wchar_t* const kStatsFileName = L"srs.stats";
const wchar_t* const kMuxOutputName = L"out.mp4";

namespace {
// The same extension serves the temporary files and the raw results, so the two always match.
const wchar_t* VideoExtension(t_EncoderTool encoderTool) {
  return IsX264Tool(encoderTool) ? L".264" : L".hevc";
}
}  // namespace

std::vector<std::wstring> MakeOutputNames(const std::wstring& base, const Preset& preset,
                                          std::size_t videoCount, std::size_t audioCount) {
  std::vector<std::wstring> names;
  // A muxed result is one file, whatever the stream counts.
  if (preset.muxerTool != kNoMuxer) {
    names.push_back(base + ResultExtension(preset));
    return names;
  }
  // Example: base "clip", two video streams, an x264 tool, one audio stream and an audio command
  // give clip.0.264, clip.1.264, clip.0.aac.
  for (std::size_t i = 0; i < videoCount; ++i) {
    names.push_back(base + L"." + std::to_wstring(i) + VideoExtension(preset.encoderTool));
  }
  if (audioCount != 0 && !preset.audioCmd.empty()) {
    for (std::size_t j = 0; j < audioCount; ++j) {
      names.push_back(base + L"." + std::to_wstring(j) + L".aac");
    }
  }
  return names;
}

std::wstring ResultExtension(const Preset& preset) {
  return preset.muxerTool != kNoMuxer ? L".mp4" : L"";
}

std::wstring SourceLinkName(const std::wstring& sourcePath) {
  return L"src" + SourceExtension(sourcePath);
}

t_ResultFolderCheck CheckResultFolder(const std::vector<std::wstring>& names,
                                      const t_ResultFolderFacts& facts) {
  // A folder that takes no files fails before any name is measured; otherwise the first name over
  // the limit decides.
  if (facts.writeError != 0) return {kErrorOutputFolder, facts.writeError};
  for (const std::wstring& name : names) {
    if (facts.nameLength(name) > facts.maxNameLength) {
      return {kErrorOutputNameTooLong, facts.nameTooLongError};
    }
  }
  return {};
}

std::wstring AudioFileName(const std::wstring& tempFolder, std::size_t position) {
  return tempFolder + L"a" + std::to_wstring(position) + L".aac";
}

std::wstring VideoFileName(const std::wstring& tempFolder, const VideoStreamInfo& stream,
                           t_EncoderTool encoderTool) {
  // Named by the stream's own number, not its list position as the result names are.
  return tempFolder + L"v" + std::to_wstring(stream.streamNumber) + VideoExtension(encoderTool);
}

}  // namespace n_pov
