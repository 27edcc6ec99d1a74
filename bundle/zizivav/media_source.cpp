#include "bundle/zizivav/media_source.h"

namespace n_pov::n_proxy {

std::string LibraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

bool OpenSource(const std::string& path, t_Input& input, std::string& error) {
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, path.c_str(), nullptr, nullptr);
  if (result < 0) {
    error = "cannot open \"" + path + "\": " + LibraryError(result);
    return false;
  }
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
    decoder->pkt_timebase = stream->time_base;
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
    input->streams[i]->discard = input->streams[i] == keep ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
  }
}

}  // namespace n_pov::n_proxy
