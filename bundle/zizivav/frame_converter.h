// Converts decoded pictures to the raw frames the encoders read: the task's size, depth,
// colour format, range and standard, through swscale with the preset's resize method. Shared
// by the transfers of decoded sources and of AviSynth scripts, so both deliver the same frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/media_source.h"
#include "bundle/zizivav/request.h"

namespace n_pov::n_proxy {

class t_FrameConverter {
 public:
  // `turn`: the clockwise quarter turn that stands the source's pictures upright; the
  // settings' size is that of the upright picture.
  explicit t_FrameConverter(const t_VideoSettingsBlock& settings, std::uint16_t turn = 0);

  bool Ready() const { return target_ != nullptr; }
  std::size_t FrameSize() const { return layout_.frameSize; }

  // Converts one picture into out (FrameSize() bytes, 64 more for swscale's overrun).
  bool Convert(const AVFrame* frame, std::uint8_t* out, std::string& error);

 private:
  struct t_ScalerFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
  };
  bool PrepareScaler(const AVFrame* frame, AVPixelFormat source, bool fullRange,
                     std::string& error);
  bool PrepareTurn();
  void TurnIntoTarget();

  t_VideoSettingsBlock settings_;
  t_FrameLayout layout_;
  std::size_t offsets_[4] = {};
  int strides_[4] = {};
  bool direct_ = false;
  t_Frame target_;  // swscale's destination: the output block itself, or a padded frame
  int turn_ = 0;
  t_Frame turned_;  // a turned source scaled as it lies, before the turn into target_
  std::vector<std::uint8_t> scratch_;  // 4:2:2 chroma turned at full width
  std::unique_ptr<SwsContext, t_ScalerFree> scaler_;
  int sourceWidth_ = 0, sourceHeight_ = 0;
  AVPixelFormat sourceFormat_ = AV_PIX_FMT_NONE;
  bool sourceFullRange_ = false;
};

}  // namespace n_pov::n_proxy
