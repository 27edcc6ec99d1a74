/*
 * Opens a source and the decoder for one of its streams, then reports what a read over that stream
 * lost. The usual order is OpenInput, FindStream, OpenDecoder and DiscardAllBut, after which the
 * caller decodes and passes its t_ReadDamage to LogReadDamage. Failures come back as false with a
 * message in `error` for the caller to log. LibraryError turns FFmpeg codes into text for all of
 * these messages.
 */
#include "bundle/zizivav/media_source.h"

#include "bundle/zizivav/proxy_log.h"

namespace n_pov::n_proxy {

std::string LibraryError(int code) {
  // The buffer starts zeroed and av_strerror writes no more than its size, so the result is always
  // a terminated string.
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

namespace {

// Counted(1, "frame") gives "1 frame"; Counted(0, "frame") and Counted(3, "frame") give "0 frames"
// and "3 frames".
std::string Counted(std::uint64_t count, const char* thing) {
  return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

// What an unreadable media file most likely is. AVI sources keep the message they always had.
std::string UnreadableHint(const std::string& path, int result) {
  const std::size_t dot = path.rfind('.');
  std::string extension = dot == std::string::npos ? "" : path.substr(dot);
  // ASCII-only lowercasing, so ".AVI" and ".Avi" both match ".avi" below.
  for (char& c : extension) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // Only invalid-data errors on non-AVI paths get the hint; a missing file or denied access shows
  // the library text alone.
  if (result != AVERROR_INVALIDDATA || extension == ".avi") return "";
  return " (the file is damaged or incomplete, such as a download or recording that did not "
         "finish, or is not what its name says)";
}

}  // namespace

bool OpenInput(const std::string& path, t_Input& input, std::string& error) {
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = "cannot open \"" + path + "\": " + LibraryError(result) + UnreadableHint(path, result);
    return false;
  }
  // Ownership passes to `input` before the stream probe, so the context is still freed when that
  // probe fails.
  input.reset(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0) {
    error = "cannot read the streams of \"" + path + "\": " + LibraryError(result);
    return false;
  }
  return true;
}

bool OpenDecoder(const AVStream* stream, t_Decoder& decoder, std::string& error) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    error = "no decoder for stream #" + std::to_string(stream->index) + " (" +
            avcodec_get_name(stream->codecpar->codec_id) + ")";
    return false;
  }
  decoder.reset(avcodec_alloc_context3(codec));
  if (!decoder) {
    error = "out of memory";
    return false;
  }
  int result = avcodec_parameters_to_context(decoder.get(), stream->codecpar);
  if (result >= 0) {
    // Decoded frames then carry stamps in the stream's time base, which the readers rescale
    // against the frame grid or sample rate.
    decoder->pkt_timebase = stream->time_base;
    // A count of 0 lets FFmpeg pick the thread count.
    decoder->thread_count = 0;  // one per core
    decoder->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    result = avcodec_open2(decoder.get(), codec, nullptr);
  }
  if (result < 0) {
    error = "cannot open the " + std::string(codec->name) + " decoder: " + LibraryError(result);
    return false;
  }
  return true;
}

AVStream* FindStream(AVFormatContext* input, std::uint32_t number, AVMediaType type,
                     std::string& error) {
  // `number` is unsigned, so this one check rejects every index past the last stream.
  if (number >= input->nb_streams) {
    error = "stream #" + std::to_string(number) + " does not exist (the source has " +
            std::to_string(input->nb_streams) + ")";
    return nullptr;
  }
  AVStream* stream = input->streams[number];
  if (stream->codecpar->codec_type != type) {
    error = "stream #" + std::to_string(number) + " is not " +
            (type == AVMEDIA_TYPE_VIDEO ? "a video" : "an audio") + " stream";
    return nullptr;
  }
  return stream;
}

void DiscardAllBut(AVFormatContext* input, const AVStream* keep) {
  for (unsigned i = 0; i < input->nb_streams; ++i) {
    // Comparing against `keep` also handles a null: no stream matches it, so every stream is
    // skipped.
    input->streams[i]->discard = input->streams[i] == keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
}

void LogReadDamage(std::uint32_t number, const t_ReadDamage& damage) {
  const std::string stream = "stream #" + std::to_string(number) + ": ";
  // A zero stopError means the read reached the end of the file.
  if (damage.stopError != 0) {
    LogLine(stream + "reading stopped before the end of the file (" +
            LibraryError(damage.stopError) + "): the rest of the source is left out");
  }
  if (damage.refused != 0) {
    LogLine(stream + Counted(damage.refused, "damaged packet") +
            (damage.refused == 1 ? " was" : " were") + " not decoded and left out");
  }
  if (damage.jumps != 0) {
    LogLine(stream + Counted(damage.jumps, "frame") +
            " had time stamps that jump by more than 10 s (damage or a clock reset) and follow on "
            "from the frames before instead");
  }
  if (damage.damaged != 0) {
    LogLine(stream + Counted(damage.damaged, "frame") + (damage.damaged == 1 ? " was" : " were") +
            " decoded from damaged data and may show errors");
  }
}

}  // namespace n_pov::n_proxy
