// Sources FFmpeg decodes (AVI and media files). Pictures and samples are placed by their
// time stamps against the source's origin (timeline.h), except an AVI's, which hold no
// presentation times: its pictures follow on from the first and its samples go out as they
// come.
#pragma once

#include <string>
#include <vector>

#include "bundle/zizivav/media_source.h"
#include "bundle/zizivav/source.h"

namespace n_pov::n_proxy {

class t_MediaReader final : public t_Source {
 public:
  explicit t_MediaReader(std::string path) : path_(std::move(path)) {}
  // False with the error logged.
  bool Open();

  t_StreamList ListStreams() override;  // media_streams.cpp
  std::string NothingToTransferText() const override;
  int SelectVideo(const VideoStreamInfo& stream) override;
  int SelectAudio(const AudioStreamInfo& stream) override;
  int ReadVideo(t_PictureSink& sink) override;
  int ReadAudio(t_SampleSink& sink) override;

 private:
  int Select(std::uint32_t number, AVMediaType type);

  std::string path_;
  t_Input input_;
  AVStream* stream_ = nullptr;
  AVRational frameRate_{0, 1};  // the grid the probe announced for the selected video
  t_Decoder decoder_;
};

}  // namespace n_pov::n_proxy
