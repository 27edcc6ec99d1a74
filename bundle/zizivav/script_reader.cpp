/*
 * Presents an AviSynth script as a t_Source over a t_ScriptClip, leaving the layout of pictures
 * and samples on the pipe to the sinks the jobs pass in. Open must succeed first, because every
 * other member reads clip_.Info(), which has nothing to point at until then. ListStreams builds
 * the records the probe sends, SelectVideo or SelectAudio checks the requested stream, and
 * ReadVideo or ReadAudio then hands the clip's frames or samples to the sink in order. The class
 * keeps only the path and the open clip.
 */
#include "bundle/zizivav/script_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/proxy_log.h"

namespace n_pov::n_proxy {

namespace {

// Audio is read in slices of this many samples per channel.
constexpr std::int64_t kAudioSlice = 1 << 16;

// Log name of a pixel type: FFmpeg's name when a conversion exists, otherwise the raw code in hex,
// which fits the 32-byte buffer.
std::string PixelTypeName(int pixelType) {
  const t_ScriptPicture picture = ScriptPictureFor(pixelType);
  const char* name =
      picture.format != AV_PIX_FMT_NONE ? av_get_pix_fmt_name(picture.format) : nullptr;
  if (name != nullptr) return name;
  char text[32];
  std::snprintf(text, sizeof text, "AviSynth pixel type 0x%08X", static_cast<unsigned>(pixelType));
  return text;
}

// An empty buffer reference, so swscale takes AviSynth's planes as they are instead of
// copying each picture into buffers of its own first.
AVBufferRef* BorrowedBuffer() {
  // The static byte outlives every frame, and the empty free callback means unreferencing frees
  // nothing. A null return means allocation failed.
  static std::uint8_t borrowed;
  return av_buffer_create(
      &borrowed, 1, [](void*, std::uint8_t*) {}, nullptr, 0);
}

}  // namespace

// Case-insensitive test of the last four bytes against ".avs". OpenSourceFile uses it to pick this
// reader.
bool IsScriptPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".avs";
}

bool t_ScriptReader::Open() {
  std::string error;
  if (clip_.Open(path_, error)) return true;
  LogLine(error);
  return false;
}

std::string t_ScriptReader::NothingToTransferText() const {
  return "the clip of \"" + path_ + "\" has neither video nor audio";
}

// The stream is ignored because a script has only one video stream.
std::string t_ScriptReader::PictureFormatName(const VideoStreamInfo&) const {
  return PixelTypeName(clip_.Info().pixel_type);
}

// Video is listed even when its pixel type has no conversion; ScriptPictureClass gives it a depth
// the program refuses. Audio is left out when its sample type is unknown or its channel count is
// outside 1 to 255.
t_StreamList t_ScriptReader::ListStreams() {
  const AVS_VideoInfo& vi = clip_.Info();
  t_StreamList list;
  if (clip_.HasVideo()) {
    const t_PictureClass picture = ScriptPictureClass(vi.pixel_type);
    VideoStreamInfo info{};
    info.fpsNumerator = vi.fps_numerator;
    info.fpsDenominator = vi.fps_denominator;
    info.width = static_cast<std::uint32_t>(vi.width);
    info.height = static_cast<std::uint32_t>(vi.height);
    info.bitsPerSample = picture.bitsPerSample;
    info.colorSpace = picture.colorSpace;
    info.subsampling = picture.subsampling;
    info.streamNumber = clip_.VideoStreamNumber();
    info.frameCount = static_cast<std::uint64_t>(vi.num_frames);
    list.videos.push_back(info);
    if (ScriptPictureFor(vi.pixel_type).format == AV_PIX_FMT_NONE) {
      LogLine("video stream #0: " + PixelTypeName(vi.pixel_type) + " has no conversion here");
    }
  }
  if (clip_.HasAudio()) {
    const t_SampleLayout layout = ScriptSampleLayout(vi.sample_type);
    if (layout.bitsPerSample == 0 || vi.nchannels <= 0 || vi.nchannels > 255) {
      LogLine("audio stream #" + std::to_string(clip_.AudioStreamNumber()) +
              ": unknown sample format");
    } else {
      AudioStreamInfo info{};
      info.sampleRate = static_cast<std::uint32_t>(vi.audio_samples_per_second);
      info.channels = static_cast<std::uint8_t>(vi.nchannels);
      info.sampleKind = layout.sampleKind;
      info.bitsPerSample = layout.bitsPerSample;
      info.streamNumber = clip_.AudioStreamNumber();
      info.sampleCount = static_cast<std::uint64_t>(vi.num_audio_samples);
      list.audios.push_back(info);
    }
  }
  return list;
}

// Refusing types with no table row here lets ReadVideo take the picture description as valid.
int t_ScriptReader::SelectVideo(const VideoStreamInfo& stream) {
  if (!clip_.HasVideo() || stream.streamNumber != clip_.VideoStreamNumber()) {
    LogLine("stream #" + std::to_string(stream.streamNumber) +
            " is not a video stream of the script");
    return kExitBadStream;
  }
  if (ScriptPictureFor(clip_.Info().pixel_type).format == AV_PIX_FMT_NONE) {
    LogLine("cannot convert " + PixelTypeName(clip_.Info().pixel_type) + " pictures");
    return kExitBadStream;
  }
  return kExitOk;
}

// Accepts only the stream number ListStreams gave, with a known sample type.
int t_ScriptReader::SelectAudio(const AudioStreamInfo& stream) {
  if (!clip_.HasAudio() || stream.streamNumber != clip_.AudioStreamNumber() ||
      ScriptSampleLayout(clip_.Info().sample_type).bitsPerSample == 0) {
    LogLine("stream #" + std::to_string(stream.streamNumber) +
            " is not an audio stream of the script");
    return kExitBadStream;
  }
  return kExitOk;
}

// Relies on SelectVideo having passed. Frame n goes to slot n, so the sink needs no time stamps.
int t_ScriptReader::ReadVideo(t_PictureSink& sink) {
  const t_ScriptPicture picture = ScriptPictureFor(clip_.Info().pixel_type);
  n_av::t_Frame frame(av_frame_alloc());
  if (!frame || !(frame->buf[0] = BorrowedBuffer())) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  std::string error;
  // Reads the clip's own frame count. The first ReadFrame failure returns kExitBadStream with
  // AviSynth's message logged.
  for (int n = 0; n < clip_.Info().num_frames; ++n) {
    if (!clip_.ReadFrame(n, picture, frame.get(), error)) {
      LogLine(error);
      return kExitBadStream;
    }
    // False from the sink ends reading with kExitOk, because the transfer already knows why the
    // sink stopped.
    if (!sink.Take(frame.get(), n)) break;
  }
  return kExitOk;
}

int t_ScriptReader::ReadAudio(t_SampleSink& sink) {
  const AVS_VideoInfo& vi = clip_.Info();
  const t_SampleLayout layout = ScriptSampleLayout(vi.sample_type);
  // Channel mask 0. A false Begin means the stream's reader has gone away, which the transfer
  // reports itself, so this returns kExitOk.
  if (!sink.Begin(vi.nchannels, vi.audio_samples_per_second, layout, 0)) return kExitOk;
  const std::int64_t total = vi.num_audio_samples;
  // Bytes per sample of all channels, e.g. 6 channels of float give 6*32/8 = 24, and a full slice
  // is 65536*24 bytes.
  const std::size_t frameBytes = static_cast<std::size_t>(vi.nchannels) * layout.bitsPerSample / 8;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(kAudioSlice) * frameBytes);
  std::string error;
  for (std::int64_t start = 0; start < total; start += kAudioSlice) {
    const std::int64_t count = std::min(kAudioSlice, total - start);
    if (!clip_.ReadAudio(start, count, buffer.data(), error)) {
      LogLine(error);
      return kExitBadStream;
    }
    // Append receives the slice's byte size and its sample count; a final slice may be shorter
    // than kAudioSlice.
    if (!sink.Append(buffer.data(), static_cast<std::size_t>(count) * frameBytes, count)) break;
  }
  return kExitOk;
}

}  // namespace n_pov::n_proxy
