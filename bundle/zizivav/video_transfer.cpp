// Request 2: one video stream, converted to the task's size and colour format and written
// as exactly frameCount raw frames. The reader says on which slot of the stream's
// constant-rate grid each picture belongs: slots before the first picture show that
// picture, a gap repeats the previous picture, a picture that lands on an already written
// slot is dropped, and the end is padded with the last picture, so the encoder always gets
// the number of frames it was promised. Pictures are converted into the blocks of an output
// queue, whose thread writes them.
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "bundle/zizivav/frame_converter.h"
#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/output_queue.h"
#include "bundle/zizivav/proxy_log.h"

namespace n_pov::n_proxy {

namespace {

class t_FramePlacer final : public t_PictureSink {
 public:
  t_FramePlacer(t_FrameConverter& converter, t_OutputQueue& output, std::uint64_t total)
      : converter_(converter), output_(output), total_(total) {}

  bool Done() const { return written_ >= total_; }
  std::uint64_t Placed() const override { return written_; }
  int ExitCode() const { return exit_; }

  // False ends the transfer (an error, or all frames written: see Done()).
  bool Take(const AVFrame* frame, std::int64_t at) override {
    if (Done()) return false;
    std::uint64_t slot = written_;
    if (at != kNextSlot) {
      if (at < static_cast<std::int64_t>(written_)) {
        if (written_ > 0) return true;  // its slot is already filled
        at = 0;
      }
      slot = static_cast<std::uint64_t>(at);
    }
    if (written_ > 0) {
      while (written_ < slot && !Done()) {
        if (!Emit()) return false;
      }
    }
    if (Done()) return false;
    std::uint8_t* block = output_.Acquire();
    if (block == nullptr) return Gone();
    std::string error;
    if (!converter_.Convert(frame, block, error)) {
      LogLine(error);
      exit_ = kExitBadStream;
      return false;
    }
    last_ = block;
    while (written_ < slot && !Done()) {  // the first picture also fills the slots before it
      if (!Emit()) return false;
    }
    if (Done()) return false;
    return Emit();
  }

  // Pads the end with the last picture.
  bool Finish() {
    if (written_ == 0) {
      LogLine("no picture could be decoded");
      exit_ = kExitNoData;
      return false;
    }
    while (!Done()) {
      if (!Emit()) return false;
    }
    return true;
  }

  // Waits for the queued writes; false (and the exit code set) when one failed.
  bool Flush() { return output_.Finish() || Gone(); }

 private:
  bool Emit() {
    if (!output_.Push(last_)) return Gone();
    ++written_;
    return true;
  }

  bool Gone() {
    LogLine("the reader of the video stream has gone away");
    exit_ = kExitOutputClosed;
    return false;
  }

  t_FrameConverter& converter_;
  t_OutputQueue& output_;
  const std::uint8_t* last_ = nullptr;
  std::uint64_t total_;
  std::uint64_t written_ = 0;
  int exit_ = kExitOk;
};

}  // namespace

int RunVideoTransfer(t_Source& source, const VideoStreamInfo& info,
                     const t_VideoSettingsBlock& settings) {
  if (const int selected = source.SelectVideo(info); selected != kExitOk) return selected;
  t_FrameConverter converter(settings, info.rotation);
  if (!converter.Ready()) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  LogLine("transferring video stream #" + std::to_string(info.streamNumber) + " as " +
          std::to_string(info.frameCount) + " frames of " + std::to_string(settings.outputWidth) +
          "x" + std::to_string(settings.outputHeight) + ", " +
          av_get_pix_fmt_name(FrameLayoutFor(settings).scaleFormat) +
          (info.rotation != 0 ? ", turned " + std::to_string(info.rotation) + " degrees clockwise"
                              : std::string()));
  // Three blocks: one being written, one waiting, one being converted into.
  t_OutputQueue output(converter.FrameSize(), 3, info.frameCount);
  if (!output.Ready()) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  t_FramePlacer placer(converter, output, info.frameCount);
  const int read = source.ReadVideo(placer);
  if (placer.ExitCode() != kExitOk) return placer.ExitCode();
  if (read != kExitOk) return read;
  if (!placer.Done() && !placer.Finish()) return placer.ExitCode();
  if (!placer.Flush()) return placer.ExitCode();
  LogLine("video transfer done: " + std::to_string(placer.Placed()) + " frames");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
