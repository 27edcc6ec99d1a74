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

}  // namespace n_pov::n_proxy
