#include "bundle/lsmash/display_order.h"

#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "bundle/common/av_handles.h"
#include "bundle/lsmash/mux_input.h"
#include "bundle/lsmash/picture_order.h"

namespace n_pov::n_mux {

namespace {

// Reads each picture's order count with FFmpeg's parser, fed one whole access unit at a
// time. False (without a message) when some picture's count cannot be read or the counts
// do not give every picture a position of its own.
bool ParseDisplayOrder(const t_MuxInput& spec, std::vector<std::int64_t>& displayIndex,
                       std::string& error) {
  n_av::t_Input input;
  if (!OpenInput(spec, input, error)) return false;
  const AVCodecID codec = input->streams[0]->codecpar->codec_id;
  n_av::t_Parser parser(av_parser_init(codec));
  n_av::t_Codec context(avcodec_alloc_context3(nullptr));
  if (!parser || !context) return false;
  context->codec_id = codec;
  parser->flags |= PARSER_FLAG_COMPLETE_FRAMES;
  constexpr int kUnread = std::numeric_limits<int>::min();
  std::vector<t_PictureCount> counts;
  n_av::t_Packet packet(av_packet_alloc());
  bool readable = true;
  while (readable && av_read_frame(input.get(), packet.get()) >= 0) {
    parser->output_picture_number = kUnread;
    std::uint8_t* unit = nullptr;
    int unitSize = 0;
    av_parser_parse2(parser.get(), context.get(), &unit, &unitSize, packet->data, packet->size,
                     AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    readable = unitSize > 0 && parser->output_picture_number != kUnread;
    counts.push_back({parser->output_picture_number,
                      RestartsOrderCount(packet->data, static_cast<std::size_t>(packet->size),
                                         codec == AV_CODEC_ID_HEVC)});
    av_packet_unref(packet.get());
  }
  return readable && !counts.empty() && DisplayOrderFromCounts(counts, displayIndex);
}

// Decodes the stream once; each packet carries its decoding position through the
// decoder as its pts, so the frames come out telling where each picture is displayed.
bool DecodeDisplayOrder(const t_MuxInput& spec, std::vector<std::int64_t>& displayIndex,
                        std::string& error) {
  n_av::t_Input input;
  if (!OpenInput(spec, input, error)) return false;
  const AVStream* stream = input->streams[0];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  n_av::t_Codec decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
  if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0) {
    error = "no decoder for \"" + spec.path + "\"";
    return false;
  }
  decoder->thread_count = 0;
  decoder->skip_loop_filter = AVDISCARD_ALL;  // the pictures are not looked at, only counted
  if (avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    error = "cannot decode \"" + spec.path + "\"";
    return false;
  }
  n_av::t_Packet packet(av_packet_alloc());
  n_av::t_Frame frame(av_frame_alloc());
  std::int64_t decoded = 0, shown = 0;
  displayIndex.clear();
  auto drain = [&] {
    while (avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
      std::int64_t at = frame->pts;
      if (at >= 0 && at < static_cast<std::int64_t>(displayIndex.size()) &&
          displayIndex[static_cast<std::size_t>(at)] < 0) {
        displayIndex[static_cast<std::size_t>(at)] = shown;
      }
      ++shown;
      av_frame_unref(frame.get());
    }
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    packet->pts = decoded++;
    packet->dts = AV_NOPTS_VALUE;
    displayIndex.push_back(-1);
    avcodec_send_packet(decoder.get(), packet.get());
    av_packet_unref(packet.get());
    drain();
  }
  avcodec_send_packet(decoder.get(), nullptr);
  drain();
  if (decoded == 0) {
    error = "\"" + spec.path + "\" holds no pictures";
    return false;
  }
  if (shown != decoded) {
    error = "\"" + spec.path + "\": " + std::to_string(decoded) + " pictures but " +
            std::to_string(shown) + " could be decoded";
    return false;
  }
  return true;
}

}  // namespace

bool FindDisplayOrder(const t_MuxInput& spec, std::vector<std::int64_t>& displayIndex,
                      std::string& error) {
  if (ParseDisplayOrder(spec, displayIndex, error)) return true;
  if (!error.empty()) return false;  // the file itself cannot be read
  return DecodeDisplayOrder(spec, displayIndex, error);
}

}  // namespace n_pov::n_mux
