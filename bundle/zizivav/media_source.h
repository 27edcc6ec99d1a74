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
bool OpenInput(const std::string& path, t_Input& input, std::string& error);
// A decoder for one stream; frame threads where the codec has them.
bool OpenDecoder(const AVStream* stream, t_Decoder& decoder, std::string& error);
// The stream `number` of the source if it is of the given type.
AVStream* FindStream(AVFormatContext* input, std::uint32_t number, AVMediaType type,
                     std::string& error);
// Tells the demuxer to skip every stream except `keep` (a null keeps none).
void DiscardAllBut(AVFormatContext* input, const AVStream* keep);

// What one pass over a stream met that the result cannot show as the source has it.
struct t_ReadDamage {
  std::uint64_t refused = 0;  // packets the decoder could not take (their pictures are lost)
  std::uint64_t damaged = 0;  // pictures or sample runs decoded from damaged data
  int stopError = 0;          // reading ended on this error, before the end of the file
  std::uint64_t jumps = 0;    // frames whose time stamps jumped (stamp_jumps.h)
};

// One log line per kind of damage met on stream `number`; nothing when there was none.
void LogReadDamage(std::uint32_t number, const t_ReadDamage& damage);

// Sends one packet (or the flush, when null) and hands every frame the decoder returns to
// take(frame), which says whether to go on. A damaged packet is skipped, not an error: a
// source with a few broken frames still transfers, and `damage` counts what was lost.
// False when take asked to stop.
template <typename TakeFrame>
bool DecodePacket(AVCodecContext* decoder, const AVPacket* packet, AVFrame* frame,
                  t_ReadDamage& damage, TakeFrame&& take) {
  int sent = avcodec_send_packet(decoder, packet);
  if (sent < 0 && sent != AVERROR(EAGAIN) && packet != nullptr) {
    ++damage.refused;
    return true;
  }
  if (packet != nullptr && (packet->flags & AV_PKT_FLAG_CORRUPT)) ++damage.damaged;
  int received;
  while ((received = avcodec_receive_frame(decoder, frame)) >= 0) {
    if ((frame->flags & AV_FRAME_FLAG_CORRUPT) || frame->decode_error_flags != 0) {
      ++damage.damaged;
    }
    bool goOn = take(frame);
    av_frame_unref(frame);
    if (!goOn) return false;
  }
  // A frame the decoder gave up on while it was being put together.
  if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) ++damage.refused;
  return true;
}

// True when a read that returned `result` ended before the end of the file.
inline bool StoppedEarly(int result) { return result < 0 && result != AVERROR_EOF; }

// Decodes `stream` from the current read position to the end, then drains the decoder.
// False when take asked to stop.
template <typename TakeFrame>
bool DecodeStream(AVFormatContext* input, const AVStream* stream, AVCodecContext* decoder,
                  t_ReadDamage& damage, TakeFrame&& take) {
  t_Packet packet(av_packet_alloc());
  t_Frame frame(av_frame_alloc());
  bool goOn = true;
  int read = 0;
  while (goOn && (read = av_read_frame(input, packet.get())) >= 0) {
    if (packet->stream_index == stream->index) {
      goOn = DecodePacket(decoder, packet.get(), frame.get(), damage, take);
    }
    av_packet_unref(packet.get());
  }
  if (StoppedEarly(read)) damage.stopError = read;
  return goOn && DecodePacket(decoder, nullptr, frame.get(), damage, take);
}

}  // namespace n_pov::n_proxy
