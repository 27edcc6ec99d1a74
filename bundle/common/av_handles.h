// Owners for FFmpeg's objects, shared by the proxy, the AAC encoder and the muxer, so
// every early return frees what was opened.
#pragma once

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace n_pov::n_av {

struct t_InputCloser {
  void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
// An output context owns its file: close it before freeing the context.
struct t_OutputCloser {
  void operator()(AVFormatContext* c) const {
    if (c->pb) avio_closep(&c->pb);
    avformat_free_context(c);
  }
};
struct t_CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct t_PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct t_FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};

struct t_ParserClose {
  void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};

using t_Input = std::unique_ptr<AVFormatContext, t_InputCloser>;
using t_Parser = std::unique_ptr<AVCodecParserContext, t_ParserClose>;
using t_Output = std::unique_ptr<AVFormatContext, t_OutputCloser>;
using t_Codec = std::unique_ptr<AVCodecContext, t_CodecFree>;
using t_Packet = std::unique_ptr<AVPacket, t_PacketFree>;
using t_Frame = std::unique_ptr<AVFrame, t_FrameFree>;

}  // namespace n_pov::n_av
