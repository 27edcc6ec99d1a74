// An AviSynth script opened through the user's AviSynth library: its clip, its frames as
// pictures the conversion code reads, and its audio. Relative paths inside the script resolve
// against the current folder, where the program starts the proxy (the script's own folder).
#pragma once

#include <cstdint>
#include <string>

#include "bundle/zizivav/avisynth_api.h"
#include "bundle/common/av_handles.h"
#include "bundle/zizivav/script_formats.h"

namespace n_pov::n_proxy {

class t_ScriptClip {
 public:
  t_ScriptClip() = default;
  ~t_ScriptClip();
  t_ScriptClip(const t_ScriptClip&) = delete;
  t_ScriptClip& operator=(const t_ScriptClip&) = delete;

  // Loads AviSynth and runs the script (UTF-8 path). On failure `error` holds AviSynth's own
  // message, or names the library that could not be loaded.
  bool Open(const std::string& path, std::string& error);

  const AVS_VideoInfo& Info() const { return *info_; }
  bool HasVideo() const { return info_->width != 0 && info_->num_frames > 0; }
  bool HasAudio() const {
    return info_->audio_samples_per_second != 0 && info_->num_audio_samples > 0;
  }
  // The stream numbers the probe gives: video first, as in an AVI.
  std::uint32_t VideoStreamNumber() const { return 0; }
  std::uint32_t AudioStreamNumber() const { return HasVideo() ? 1 : 0; }

  // Frame n as a picture in `frame` (which borrows AviSynth's planes until the next call).
  bool ReadFrame(int n, const t_ScriptPicture& picture, AVFrame* frame, std::string& error);
  // count samples of every channel from sample start, interleaved, into buffer.
  bool ReadAudio(std::int64_t start, std::int64_t count, void* buffer, std::string& error);

 private:
  std::string ClipError(const char* what) const;

  const t_AviSynth* api_ = nullptr;
  AVS_ScriptEnvironment* env_ = nullptr;
  AVS_Clip* clip_ = nullptr;
  const AVS_VideoInfo* info_ = nullptr;
  AVS_VideoFrame* frame_ = nullptr;
};

}  // namespace n_pov::n_proxy
