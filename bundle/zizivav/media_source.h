// Opening a source and its decoders, with owners that free what FFmpeg allocates.
#pragma once

#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace n_pov::n_proxy {

struct t_InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct t_DecoderCloser {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct t_PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct t_FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using t_Input = std::unique_ptr<AVFormatContext, t_InputCloser>;
using t_Decoder = std::unique_ptr<AVCodecContext, t_DecoderCloser>;
using t_Packet = std::unique_ptr<AVPacket, t_PacketFree>;
using t_Frame = std::unique_ptr<AVFrame, t_FrameFree>;

std::string LibraryError(int code);

// Opens a source (UTF-8 path) and reads its stream parameters.
bool OpenSource(const std::string& path, t_Input& input, std::string& error);
// A decoder for one stream; frame threads where the codec has them.
bool OpenDecoder(const AVStream* stream, t_Decoder& decoder, std::string& error);
// The stream `number` of the source if it is of the given type.
AVStream* FindStream(AVFormatContext* input, std::uint32_t number, AVMediaType type,
                     std::string& error);
// Tells the demuxer to skip every stream except `keep` (a null keeps none).
void DiscardAllBut(AVFormatContext* input, const AVStream* keep);

}  // namespace n_pov::n_proxy
