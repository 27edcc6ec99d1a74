/*
 * Opens one mux input with avformat, choosing the demuxer by file extension and passing the chosen
 * frame rate, then accepts it only if it holds exactly one stream of H.264, HEVC or AAC;
 * LibraryError turns an FFmpeg error code into its text.
 */
#include "bundle/lsmash/mux_input.h"

namespace n_pov::n_mux {

std::string LibraryError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

namespace {

const char* FormatByExtension(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
  // OR with 0x20 lowers ASCII capitals, so "H264" matches; digits and lowercase letters already
  // have that bit.
  for (char& c : ext) c = static_cast<char>(c | 0x20);
  if (ext == "264" || ext == "h264" || ext == "avc") return "h264";
  if (ext == "hevc" || ext == "265" || ext == "h265") return "hevc";
  if (ext == "aac" || ext == "adts") return "aac";
  return nullptr;
}

}  // namespace

bool OpenInput(const t_MuxInput& spec, n_av::t_Input& input, std::string& error) {
  const char* name = FormatByExtension(spec.path);
  // An unknown extension leaves the format null, so avformat probes the content instead.
  const AVInputFormat* format = name ? av_find_input_format(name) : nullptr;
  AVDictionary* options = nullptr;
  if (spec.fpsNumerator != 0) {
    av_dict_set(
        &options, "framerate",
        (std::to_string(spec.fpsNumerator) + "/" + std::to_string(spec.fpsDenominator)).c_str(), 0);
  }
  AVFormatContext* context = nullptr;
  int result = avformat_open_input(&context, spec.path.c_str(), format, &options);
  av_dict_free(&options);
  if (result < 0) {
    error = "cannot open \"" + spec.path + "\": " + LibraryError(result);
    return false;
  }
  // The context is owned from here, so every later failure closes it.
  input.reset(context);
  result = avformat_find_stream_info(context, nullptr);
  if (result < 0 || context->nb_streams != 1) {
    error = "\"" + spec.path + "\" is not a single raw stream";
    return false;
  }
  AVCodecID codec = context->streams[0]->codecpar->codec_id;
  if (codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC && codec != AV_CODEC_ID_AAC) {
    error = "\"" + spec.path + "\" holds " + avcodec_get_name(codec) + ", not H.264, HEVC or AAC";
    return false;
  }
  return true;
}

}  // namespace n_pov::n_mux
