// Request 2: one video stream, decoded, converted to the task's size and colour format
// and written as exactly frameCount raw frames. Frames are placed on the stream's
// constant-rate grid by their time stamps, counted from the source's origin (timeline.h):
// slots before the first picture show that picture, a gap repeats the previous picture, a
// picture that lands on an already written slot is dropped, and the end is padded with
// the last picture, so the encoder always gets the number of frames it was promised.
// Pictures are converted into the blocks of an output queue, whose thread writes them.
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "bundle/zizivav/frame_converter.h"
#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/media_source.h"
#include "bundle/zizivav/output_queue.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/stamp_jumps.h"
#include "bundle/zizivav/timeline.h"

namespace n_pov::n_proxy {

namespace {

class t_FramePlacer {
 public:
  // `origin` in the stream's time base; AV_NOPTS_VALUE: the first picture's time.
  t_FramePlacer(t_FrameConverter& converter, t_OutputQueue& output, const AVStream* stream,
                const VideoStreamInfo& info, std::int64_t origin, bool clockMayJump)
      : converter_(converter),
        output_(output),
        timeBase_(stream->time_base),
        slot_{static_cast<int>(info.fpsDenominator), static_cast<int>(info.fpsNumerator)},
        total_(info.frameCount),
        haveOrigin_(origin != AV_NOPTS_VALUE),
        origin_(haveOrigin_ ? origin : 0),
        clockMayJump_(clockMayJump) {}

  bool Done() const { return written_ >= total_; }
  std::uint64_t Written() const { return written_; }
  std::uint64_t Jumps() const { return jumps_; }
  int ExitCode() const { return exit_; }

  // False ends the transfer (an error, or all frames written: see Done()).
  bool Place(const AVFrame* frame) {
    if (Done()) return false;
    std::uint64_t slot = written_;
    std::int64_t stamp = frame->best_effort_timestamp;
    if (stamp != AV_NOPTS_VALUE) {
      if (!haveOrigin_) origin_ = stamp, haveOrigin_ = true;
      std::int64_t at = av_rescale_q(stamp - origin_, timeBase_, slot_);
      const std::int64_t next = static_cast<std::int64_t>(written_);
      if (clockMayJump_ && written_ > 0 && IsStampJump(at - next, slot_)) {
        ++jumps_;
        at = next;
      }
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
  AVRational timeBase_;
  AVRational slot_;
  std::uint64_t total_;
  std::uint64_t written_ = 0;
  bool haveOrigin_;
  std::int64_t origin_;
  bool clockMayJump_;
  std::uint64_t jumps_ = 0;
  int exit_ = kExitOk;
};

}  // namespace

int RunVideoTransfer(const std::string& path, const VideoStreamInfo& info,
                     const t_VideoSettingsBlock& settings) {
  t_Input input;
  std::string error;
  if (!OpenSource(path, input, error)) {
    LogLine(error);
    return kExitBadSource;
  }
  AVStream* stream = FindStream(input.get(), info.streamNumber, AVMEDIA_TYPE_VIDEO, error);
  t_Decoder decoder;
  if (stream == nullptr || !OpenDecoder(stream, decoder, error)) {
    LogLine(error);
    return kExitBadStream;
  }
  DiscardAllBut(input.get(), stream);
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
  // An AVI stores no presentation times: decoders guess them from the decode order, late by
  // the reorder delay where there are B-frames, so its pictures follow on from the first.
  const std::int64_t origin =
      IsAviSource(input.get()) ? AV_NOPTS_VALUE : OriginIn(SourceOrigin(input.get()), stream);
  t_FramePlacer placer(converter, output, stream, info, origin, ClockMayJump(input.get()));
  t_ReadDamage damage;
  DecodeStream(input.get(), stream, decoder.get(), damage,
               [&placer](const AVFrame* frame) { return placer.Place(frame); });
  damage.jumps = placer.Jumps();
  LogReadDamage(info.streamNumber, damage);
  if (placer.ExitCode() != kExitOk) return placer.ExitCode();
  if (!placer.Done() && !placer.Finish()) return placer.ExitCode();
  if (!placer.Flush()) return placer.ExitCode();
  LogLine("video transfer done: " + std::to_string(placer.Written()) + " frames");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
