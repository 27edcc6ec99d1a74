// AviSynth scripts, opened through the user's AviSynth (script_clip.h). A script's clip has
// a constant frame rate and exact counts, so frame n of the clip is slot n of the transfer
// and its samples go out as they come.
#pragma once

#include <string>

#include "bundle/zizivav/script_clip.h"
#include "bundle/zizivav/source.h"

namespace n_pov::n_proxy {

bool IsScriptPath(const std::string& path);

class t_ScriptReader final : public t_Source {
 public:
  explicit t_ScriptReader(std::string path) : path_(std::move(path)) {}
  // False with the error logged.
  bool Open();

  t_StreamList ListStreams() override;
  std::string NothingToTransferText() const override;
  std::string PictureFormatName(const VideoStreamInfo& stream) const override;
  int SelectVideo(const VideoStreamInfo& stream) override;
  int SelectAudio(const AudioStreamInfo& stream) override;
  int ReadVideo(t_PictureSink& sink) override;
  int ReadAudio(t_SampleSink& sink) override;

 private:
  std::string path_;
  t_ScriptClip clip_;
};

}  // namespace n_pov::n_proxy
