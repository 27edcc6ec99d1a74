// Opening a source and its decoders, with owners that free what FFmpeg allocates.
#pragma once

#include <string>

#include "bundle/common/av_handles.h"

namespace n_pov::n_proxy {

using n_av::t_Frame;
using n_av::t_Input;
using n_av::t_Packet;
using t_Decoder = n_av::t_Codec;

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

// Sends one packet (or the flush, when null) and hands every frame the decoder returns to
// take(frame), which says whether to go on. A damaged packet is skipped, not an error: a
// source with a few broken frames still transfers. False when take asked to stop.
template <typename TakeFrame>
bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                  TakeFrame&& take) {
  int sent = avcodec_send_packet(decoder, packet);
  if (sent < 0 && sent != AVERROR(EAGAIN) && packet != nullptr) return true;
  while (avcodec_receive_frame(decoder, frame) >= 0) {
    bool goOn = take(frame);
    av_frame_unref(frame);
    if (!goOn) return false;
  }
  return true;
}

// Decodes `stream` from the current read position to the end, then drains the decoder.
// False when take asked to stop.
template <typename TakeFrame>
bool DecodeStream(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder,
                  TakeFrame&& take) {
  t_Packet packet(av_packet_alloc());
  t_Frame frame(av_frame_alloc());
  bool goOn = true;
  while (goOn && av_read_frame(input, packet.get()) >= 0) {
    if (packet->stream_index == stream->index) {
      goOn = DecodePacket(decoder, packet.get(), frame.get(), take);
    }
    av_packet_unref(packet.get());
  }
  return goOn && DecodePacket(decoder, nullptr, frame.get(), take);
}

}  // namespace n_pov::n_proxy
