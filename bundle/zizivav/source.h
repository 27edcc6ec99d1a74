// What the proxy's three jobs need of a source, whatever reads it: FFmpeg for media files
// (media_reader.h), the user's AviSynth for scripts (script_reader.h). The probe, the audio
// transfer and the video transfer are written once against this (jobs.h); a reader only
// lists its streams and hands over pictures and samples, and the jobs lay them out on the
// pipe, place them and report progress.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "bundle/zizivav/media_formats.h"
#include "bundle/zizivav/request.h"

namespace n_pov::n_proxy {

// The streams a source can transfer, with the exact counts a transfer delivers.
struct t_StreamList {
  std::vector<VideoStreamInfo> videos;
  std::vector<AudioStreamInfo> audios;
};

// Where a reader's pictures go: the video transfer places them on the frame grid.
class t_PictureSink {
 public:
  // A picture without a time of its own: it goes on the next slot.
  static constexpr std::int64_t kNextSlot = INT64_MIN;

  // `slot` counts frames from the source's origin. False ends the reading: every promised
  // frame is out, or the sink failed (the transfer then knows why).
  virtual bool Take(const AVFrame* picture, std::int64_t slot) = 0;
  // The slots filled so far.
  virtual std::uint64_t Placed() const = 0;

 protected:
  ~t_PictureSink() = default;
};

// Where a reader's samples go: the audio transfer writes them as a WAV stream. Every call
// but Placed() is false when the reader of the stream has gone away.
class t_SampleSink {
 public:
  // Once, before any sample: the format every later sample has on the pipe.
  virtual bool Begin(int channels, int sampleRate, const t_SampleLayout& layout,
                     std::uint64_t channelMask) = 0;
  virtual bool Silence(std::int64_t samples) = 0;
  // `samples` samples of every channel, interleaved in the layout given to Begin.
  virtual bool Append(const std::uint8_t* bytes, std::size_t size, std::int64_t samples) = 0;
  // Samples of every channel written so far (silence included).
  virtual std::uint64_t Placed() const = 0;

 protected:
  ~t_SampleSink() = default;
};

class t_Source {
 public:
  virtual ~t_Source() = default;

  // The streams a transfer can deliver; those left out are named in the log.
  virtual t_StreamList ListStreams() = 0;
  // What the log says when ListStreams found nothing.
  virtual std::string NothingToTransferText() const = 0;
  // The name of a video stream's picture format, where the log should show it.
  virtual std::string PictureFormatName(const VideoStreamInfo&) const { return {}; }

  // Chooses the stream the next read delivers; an exit code of jobs.h, the error logged.
  virtual int SelectVideo(const VideoStreamInfo& stream) = 0;
  virtual int SelectAudio(const AudioStreamInfo& stream) = 0;
  // Reads the selected stream to its end (or until the sink says stop). The exit code, for
  // a failure of the reader's own; the sink's failures the transfer knows itself.
  virtual int ReadVideo(t_PictureSink& sink) = 0;
  virtual int ReadAudio(t_SampleSink& sink) = 0;
};

// Opens a source (UTF-8 path) with the reader its name asks for; null with the error logged.
std::unique_ptr<t_Source> OpenSourceFile(const std::string& path);

}  // namespace n_pov::n_proxy
