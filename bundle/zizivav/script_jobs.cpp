// The three requests for an AviSynth script: the clip's media info, and its frames and
// samples as the transfers of decoded sources deliver them (frame_converter.h, the streaming
// WAV of media_formats.h, the same progress markers). A script's clip has a constant frame
// rate and exact counts, so frame n of the clip is frame n of the transfer.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "bundle/zizivav/frame_converter.h"
#include "bundle/zizivav/jobs.h"
#include "bundle/zizivav/output_queue.h"
#include "bundle/zizivav/proxy_log.h"
#include "bundle/zizivav/script_clip.h"
#include "bundle/zizivav/stdio_channel.h"

namespace n_pov::n_proxy {

namespace {

// Audio goes out in slices of this many samples per channel.
constexpr std::int64_t kAudioSlice = 1 << 16;

// Logs AviSynth's own message on failure, so callers only turn false into an exit code.
bool OpenScript(const std::string& path, t_ScriptClip& clip) {
  std::string error;
  if (clip.Open(path, error)) return true;
  LogLine(error);
  return false;
}

// Name for the log. It is FFmpeg's name when a conversion exists; otherwise the raw code, e.g.
// "AviSynth pixel type 0x" plus eight hex digits, 30 characters plus the terminator, which fits
// the 32-byte buffer.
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
  // The static byte outlives every frame that borrows it, and the empty free callback means
  // unreferencing the frame frees nothing. A null return means allocation failed, and the caller
  // checks for it.
  static std::uint8_t borrowed;
  return av_buffer_create(
      &borrowed, 1, [](void*, std::uint8_t*) {}, nullptr, 0);
}

}  // namespace

// Case-insensitive check of the last four bytes: "clip.AVS" matches, while "a.avsx" and any path
// shorter than four bytes do not.
bool IsScriptPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".avs";
}

// Opens the script, builds at most one video record and one audio record from the clip's info,
// logs them, then writes the media-info reply. It gives kExitBadSource when the script fails to
// open or has nothing to offer.
int RunScriptProbe(const std::string& path) {
  t_ScriptClip clip;
  if (!OpenScript(path, clip)) return kExitBadSource;
  const AVS_VideoInfo& vi = clip.Info();
  std::vector<VideoStreamInfo> videos;
  std::vector<AudioStreamInfo> audios;
  // The video record is listed even when the pixel type has no conversion. ScriptPictureClass then
  // gives it a depth the program refuses, so the program drops the stream itself and this side
  // only logs it.
  if (clip.HasVideo()) {
    const t_PictureClass picture = ScriptPictureClass(vi.pixel_type);
    VideoStreamInfo info{};
    info.fpsNumerator = vi.fps_numerator;
    info.fpsDenominator = vi.fps_denominator;
    info.width = static_cast<std::uint32_t>(vi.width);
    info.height = static_cast<std::uint32_t>(vi.height);
    info.bitsPerSample = picture.bitsPerSample;
    info.colorSpace = picture.colorSpace;
    info.subsampling = picture.subsampling;
    info.streamNumber = clip.VideoStreamNumber();
    info.frameCount = static_cast<std::uint64_t>(vi.num_frames);
    videos.push_back(info);
    if (ScriptPictureFor(vi.pixel_type).format == AV_PIX_FMT_NONE) {
      LogLine("video stream #0: " + PixelTypeName(vi.pixel_type) + " has no conversion here");
    }
  }
  if (clip.HasAudio()) {
    const t_SampleLayout layout = ScriptSampleLayout(vi.sample_type);
    // Channels must fit the record's one-byte field, so a count of 0, a negative count or 256 and
    // above drops the audio stream. Its number is 1 when video exists and 0 otherwise.
    if (layout.bitsPerSample == 0 || vi.nchannels <= 0 || vi.nchannels > 255) {
      LogLine("audio stream #" + std::to_string(clip.AudioStreamNumber()) +
              ": unknown sample format");
    } else {
      AudioStreamInfo info{};
      info.sampleRate = static_cast<std::uint32_t>(vi.audio_samples_per_second);
      info.channels = static_cast<std::uint8_t>(vi.nchannels);
      info.sampleKind = layout.sampleKind;
      info.bitsPerSample = layout.bitsPerSample;
      info.streamNumber = clip.AudioStreamNumber();
      info.sampleCount = static_cast<std::uint64_t>(vi.num_audio_samples);
      audios.push_back(info);
    }
  }
  if (videos.empty() && audios.empty()) {
    LogLine("the clip of \"" + path + "\" has neither video nor audio");
    return kExitBadSource;
  }
  // The reply is built before the log lines, and writing it is the last step, so a closed output
  // alone decides kExitOutputClosed.
  const std::vector<std::uint8_t> reply = MediaInfoReply(videos, audios);
  for (const auto& v : videos) {
    LogLine("video stream #" + std::to_string(v.streamNumber) + ": " + std::to_string(v.width) +
            "x" + std::to_string(v.height) + " " + PixelTypeName(vi.pixel_type) + ", " +
            std::to_string(v.fpsNumerator) + "/" + std::to_string(v.fpsDenominator) + " fps, " +
            std::to_string(v.frameCount) + " frames");
  }
  for (const auto& a : audios) {
    LogLine("audio stream #" + std::to_string(a.streamNumber) + ": " + std::to_string(a.channels) +
            " channels, " + std::to_string(a.sampleRate) + " Hz, " + std::to_string(a.sampleCount) +
            " samples");
  }
  return WriteOutput(reply.data(), reply.size()) ? kExitOk : kExitOutputClosed;
}

// Streams the clip's audio as a WAV header followed by raw interleaved slices, reporting progress
// after each slice.
int RunScriptAudioTransfer(const std::string& path, const AudioStreamInfo& info) {
  t_ScriptClip clip;
  if (!OpenScript(path, clip)) return kExitBadSource;
  const AVS_VideoInfo& vi = clip.Info();
  const t_SampleLayout layout = ScriptSampleLayout(vi.sample_type);
  // The requested stream number must be the one the probe gave. A sample type the probe would have
  // dropped is refused here as well.
  if (!clip.HasAudio() || info.streamNumber != clip.AudioStreamNumber() ||
      layout.bitsPerSample == 0) {
    LogLine("stream #" + std::to_string(info.streamNumber) +
            " is not an audio stream of the script");
    return kExitBadStream;
  }
  LogLine("transferring audio stream #" + std::to_string(info.streamNumber));
  const std::int64_t total = vi.num_audio_samples;
  // Bytes per sample of all channels: 2 channels at 24 bits give 2*24/8 = 6, so a full slice
  // buffer is 65536*6 = 393216 bytes.
  const std::size_t frameBytes = static_cast<std::size_t>(vi.nchannels) * layout.bitsPerSample / 8;
  // The header goes out with channel mask 0, and its vector is then reused as the sample buffer.
  std::vector<std::uint8_t> buffer =
      StreamingWavHeader(vi.nchannels, vi.audio_samples_per_second, layout, 0);
  if (!WriteOutput(buffer.data(), buffer.size())) {
    LogLine("the reader of the audio stream has gone away");
    return kExitOutputClosed;
  }
  ReportProgress(0, static_cast<std::uint64_t>(total));
  buffer.resize(static_cast<std::size_t>(kAudioSlice) * frameBytes);
  std::string error;
  for (std::int64_t start = 0; start < total; start += kAudioSlice) {
    // The last slice takes what is left: with 100000 samples the slices are 65536 and 34464.
    const std::int64_t count = std::min(kAudioSlice, total - start);
    if (!clip.ReadAudio(start, count, buffer.data(), error)) {
      LogLine(error);
      return kExitBadStream;
    }
    if (!WriteOutput(buffer.data(), static_cast<std::size_t>(count) * frameBytes)) {
      LogLine("the reader of the audio stream has gone away");
      return kExitOutputClosed;
    }
    ReportProgress(static_cast<std::uint64_t>(start + count), static_cast<std::uint64_t>(total));
  }
  // Marks completion even when total is 0 and the loop never ran.
  ReportProgress(1, 1);
  LogLine("audio transfer done: " + std::to_string(total) + " samples");
  return kExitOk;
}

// Converts each frame of the clip into the program's frame layout and queues it for output. A
// pixel type with no conversion is refused here, although the probe listed it.
int RunScriptVideoTransfer(const std::string& path, const VideoStreamInfo& info,
                           const t_VideoSettingsBlock& settings) {
  t_ScriptClip clip;
  if (!OpenScript(path, clip)) return kExitBadSource;
  const AVS_VideoInfo& vi = clip.Info();
  if (!clip.HasVideo() || info.streamNumber != clip.VideoStreamNumber()) {
    LogLine("stream #" + std::to_string(info.streamNumber) +
            " is not a video stream of the script");
    return kExitBadStream;
  }
  const t_ScriptPicture picture = ScriptPictureFor(vi.pixel_type);
  if (picture.format == AV_PIX_FMT_NONE) {
    LogLine("cannot convert " + PixelTypeName(vi.pixel_type) + " pictures");
    return kExitBadStream;
  }
  t_FrameConverter converter(settings);
  t_Frame frame(av_frame_alloc());
  // The three checks run in order. The borrowed buffer is attached to buf[0] only after the frame
  // exists, and a null from BorrowedBuffer counts as out of memory.
  if (!converter.Ready() || !frame || !(frame->buf[0] = BorrowedBuffer())) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  LogLine("transferring video stream #" + std::to_string(info.streamNumber) + " as " +
          std::to_string(info.frameCount) + " frames of " + std::to_string(settings.outputWidth) +
          "x" + std::to_string(settings.outputHeight) + ", " +
          av_get_pix_fmt_name(FrameLayoutFor(settings).scaleFormat));
  // Three blocks: one being written, one waiting, one being converted into.
  t_OutputQueue output(converter.FrameSize(), 3, info.frameCount);
  if (!output.Ready()) {
    LogLine("out of memory");
    return kExitBadStream;
  }
  std::string error;
  // Counts the frames the request promised, not the clip's own. HasVideo guarantees num_frames is
  // at least 1, so the clamp below cannot wrap. With 12 promised and 10 in the clip, slots 10 and
  // 11 repeat frame 9.
  for (std::uint64_t n = 0; n < info.frameCount; ++n) {
    // A promise beyond the clip's end is kept with its last picture, as for other sources.
    const int index =
        static_cast<int>(std::min<std::uint64_t>(n, static_cast<std::uint64_t>(vi.num_frames) - 1));
    std::uint8_t* block = output.Acquire();
    // A null block or a failed Push ends the loop quietly; Finish then tells whether the output
    // reader has gone away.
    if (block == nullptr) break;
    // ReadFrame leaves frame pointing at AviSynth's planes, so conversion into the block must
    // happen before the next ReadFrame replaces them.
    if (!clip.ReadFrame(index, picture, frame.get(), error) ||
        !converter.Convert(frame.get(), block, error)) {
      LogLine(error);
      return kExitBadStream;
    }
    if (!output.Push(block)) break;
  }
  if (!output.Finish()) {
    LogLine("the reader of the video stream has gone away");
    return kExitOutputClosed;
  }
  LogLine("video transfer done: " + std::to_string(info.frameCount) + " frames");
  return kExitOk;
}

}  // namespace n_pov::n_proxy
