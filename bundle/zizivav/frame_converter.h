// Converts decoded pictures to the raw frames the encoders read: the task's size, depth,
// colour format, range and standard, through swscale with the preset's resize method. Shared
// by the transfers of decoded sources and of AviSynth scripts, so both deliver the same frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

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
  explicit t_FrameConverter(const t_VideoSettingsBlock& settings);

  bool Ready() const { return m_target != nullptr; }
  std::size_t FrameSize() const { return m_layout.frameSize; }

  // Converts one picture into out (FrameSize() bytes, 64 more for swscale's overrun).
  bool Convert(const AVFrame* frame, std::uint8_t* out, std::string& error);

 private:
  struct t_ScalerFree {
    void operator()(SwsContext* c) const { sws_freeContext(c); }
  };
  bool PrepareScaler(const AVFrame* frame, AVPixelFormat source, bool fullRange, std::string& error);

  t_VideoSettingsBlock m_settings;
  t_FrameLayout m_layout;
  std::size_t m_offsets[4] = {};
  int m_strides[4] = {};
  bool m_direct = false;
  t_Frame m_target;  // swscale's destination: the output block itself, or a padded frame
  std::unique_ptr<SwsContext, t_ScalerFree> m_scaler;
  int m_sourceWidth = 0, m_sourceHeight = 0;
  AVPixelFormat m_sourceFormat = AV_PIX_FMT_NONE;
  bool m_sourceFullRange = false;
};

}  // namespace n_pov::n_proxy
