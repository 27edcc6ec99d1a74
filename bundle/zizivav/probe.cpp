// Request 0: the media info, as the source's reader lists it (source.h).
#include <string>
#include <vector>

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

// Returns kExitBadSource when the source lists no streams at all. Otherwise the stream summary
// goes to the log on standard error and the reply goes to standard output.
int RunProbe(t_Source& source) {
  const t_StreamList list = source.ListStreams();
  if (list.videos.empty() && list.audios.empty()) {
    LogLine(source.NothingToTransferText());
    return kExitBadSource;
  }
  const std::vector<std::uint8_t> reply = MediaInfoReply(list.videos, list.audios);
  for (const auto& v : list.videos) {
    // An empty format name is left out of the line rather than printed as a blank.
    const std::string format = source.PictureFormatName(v);
    LogLine("video stream #" + std::to_string(v.streamNumber) + ": " + std::to_string(v.width) +
            "x" + std::to_string(v.height) + (format.empty() ? "" : " " + format) + ", " +
            std::to_string(v.fpsNumerator) + "/" + std::to_string(v.fpsDenominator) + " fps, " +
            std::to_string(v.frameCount) + " frames");
  }
  for (const auto& a : list.audios) {
    LogLine("audio stream #" + std::to_string(a.streamNumber) + ": " + std::to_string(a.channels) +
            " channels, " + std::to_string(a.sampleRate) + " Hz, " + std::to_string(a.sampleCount) +
            " samples");
  }
  // A failed write means the reader is gone, which is reported as kExitOutputClosed.
  return WriteOutput(reply.data(), reply.size()) ? kExitOk : kExitOutputClosed;
}

}  // namespace n_pov::n_proxy
