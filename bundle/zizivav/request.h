// The request record the program writes to the proxy's standard input, and the decoders of
// its payloads (the video settings block is a wire record of bundle/wire). Parsing is kept
// apart from the streams so that it can be tested with canned bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bundle/wire/media_info.h"
#include "bundle/wire/video_settings_block.h"

namespace n_pov::n_proxy {

struct t_Request {
  std::uint8_t kind = 0;  // t_ProxyRequest
  std::u16string path;
  std::vector<std::uint8_t> payload;
};

// Reads exactly `size` bytes or fewer at end of input; returns the count read.
using t_ReadExactly = std::function<std::size_t(void* buffer, std::size_t size)>;

// Longest path accepted; longer ones are treated as a malformed request.
constexpr std::uint32_t kMaxPathUnits = 32767;

// Reads and checks one request. On failure `error` says why and false is returned.
bool ReadRequest(const t_ReadExactly& read, t_Request& request, std::string& error);

// Payload decoders; they check the values the proxy relies on.
bool DecodeAudioPayload(const std::vector<std::uint8_t>& payload, AudioStreamInfo& stream,
                        std::string& error);
bool DecodeVideoPayload(const std::vector<std::uint8_t>& payload, VideoStreamInfo& stream,
                        t_VideoSettingsBlock& settings, std::string& error);

// The media-info reply: the two counts, then the video and the audio records.
std::vector<std::uint8_t> MediaInfoReply(const std::vector<VideoStreamInfo>& videos,
                                         const std::vector<AudioStreamInfo>& audios);

// The request's path as FFmpeg opens it; a lone surrogate, which names no file, becomes U+FFFD.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace n_pov::n_proxy
