/*
 * Lists a task's tool launches in the order they run: the probe, each audio stream's proxy and
 * encoder, each video stream's passes, and then the muxer. Each encoder's argument string comes
 * from the same command-line builders the running task uses.
 */
#include "engine/launch_plan.h"

#include "engine/command_lines.h"
#include "engine/output_names.h"
#include "tools/tool_archive.h"

namespace n_pov {

std::vector<t_PlannedLaunch> PlanLaunches(const Preset& preset, const std::wstring& tempFolder,
                                          const t_MediaInfo& kept, bool logging,
                                          const std::wstring& nullDevice) {
  std::vector<t_PlannedLaunch> launches;
  launches.push_back({kToolProxy, L""});
  std::vector<std::wstring> audioFiles;
  // Audio is encoded only when a kept audio stream exists and the preset has an audio command. The
  // muxer then gets no audio files.
  if (!kept.audio.empty() && !preset.audioCmd.empty()) {
    for (std::size_t k = 0; k < kept.audio.size(); ++k) {
      audioFiles.push_back(AudioFileName(tempFolder, k));
      launches.push_back({kToolProxy, L""});
      launches.push_back({kToolAudioEncoder, AudioCommandLine(preset, audioFiles.back())});
    }
  }
  std::vector<std::wstring> videoFiles;
  // One statistics path serves every video stream, since each stream finishes all its passes
  // before the next one starts.
  const std::wstring statsFile = tempFolder + kStatsFileName;
  for (const VideoStreamInfo& stream : kept.video) {
    const VideoSettings settings = DeriveVideoSettings(stream, preset);
    videoFiles.push_back(VideoFileName(tempFolder, stream, preset.encoderTool));
    // One pass runs even when the preset asks for none.
    std::uint8_t pass = 0;
    // A do-while loop, so a pass count of 0 or 1 still gives one proxy and encoder pair. A count
    // of 2 gives two pairs.
    do {
      ++pass;
      launches.push_back({kToolProxy, L""});
      launches.push_back(
          {ToolOf(preset.encoderTool),
           VideoCommandLine(preset, settings, stream,
                            {pass, logging, statsFile, videoFiles.back(), nullDevice})});
    } while (pass < preset.passCount);
  }
  // Without a muxer the encoded files stay as they are, and no final step is listed.
  if (preset.muxerTool != kNoMuxer) {
    launches.push_back({kToolMuxer, MuxCommandLine(preset, videoFiles, kept.video, audioFiles,
                                                   kept.audio, tempFolder + kMuxOutputName)});
  }
  return launches;
}

}  // namespace n_pov
