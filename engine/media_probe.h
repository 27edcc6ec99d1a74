// The program's side of the media proxy protocol, as plain functions over bytes: the
// request record, the media-info reply, the stream checks, the log's description of the
// streams, and the progress markers mixed into the proxy's error output.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/configuration.h"
#include "engine/error_code.h"
#include "bundle/wire/media_info.h"

namespace n_pov {

struct t_MediaInfo {
  std::vector<VideoStreamInfo> video;
  std::vector<AudioStreamInfo> audio;
};

// Request byte, u32 path length, UTF-16LE path, u32 payload length, payload.
std::string BuildProxyRequest(std::uint8_t request, const std::wstring& path, const void* payload,
                              std::uint32_t payloadLength);

// Fills `info` from a reply: u32 V, u32 A, V video records, A audio records. A reply shorter
// than 8 bytes, or with V = 0, leaves both lists empty (the audio records are then not read).
// A reply whose counts promise more records than it holds leaves both lists empty too: the
// counts come from another program and must not make us read past its bytes or allocate
// without bound. Returns false in that case (which then reads as "no suitable video").
bool ParseMediaInfo(const std::string& reply, t_MediaInfo& info);

bool IsUnsupportedVideo(const VideoStreamInfo& stream);
bool IsUnsupportedAudio(const AudioStreamInfo& stream);

// The checks after the probe, in their order: the video list walked from the end (colour
// space conflict 7, subsampling conflict 6, unsupported streams dropped), then an empty video
// list 5, then unsupported audio dropped. Returns why the source is refused, nothing when
// it is accepted.
std::optional<ErrorCode> CheckMediaInfo(t_MediaInfo& info, const Preset& preset);

// One of the 32 frame rates sources usually have, compared as stored (60/2 is not 30/1).
bool IsKnownFrameRate(std::uint32_t numerator, std::uint32_t denominator);

// Where the frame-rate hint points users whose source has an odd rate.
extern const wchar_t* const kFrameRateHelpAddress;

// The log's description of the streams, from "got media info:" on.
std::wstring MediaInfoLogText(const t_MediaInfo& info);

// One drained chunk of the proxy's error output during a transfer: returns the percentage of
// the last complete marker (0xFF p), nothing when there is none or its value is above 100,
// and puts every byte below 0xFF that is not part of a marker into `text`, widened byte by
// byte.
std::optional<std::uint8_t> ParseProxyProgress(const std::string& chunk, std::wstring& text);

// True when the chunk's last byte opens a marker whose value byte has not arrived yet.
bool EndsInsideMarker(const std::string& chunk);

// The error output of one proxy run, drained chunk by chunk: a marker whose value byte
// arrives with the next chunk is joined up. Each run gets a new reader, so a marker cut off
// at the end of one run never eats the first byte of the next.
class t_ProxyProgressReader {
 public:
  // As ParseProxyProgress, for the next chunk of this run.
  std::optional<std::uint8_t> Read(std::string chunk, std::wstring& text);

 private:
  bool markerPending_ = false;
};

// Each byte widened to the UTF-16 unit of the same value (no code-page conversion).
std::wstring WidenBytes(const std::string& bytes);

// The status-text line from a chunk of encoder output: trailing CR/LF skipped, then back to
// the previous CR or LF or the chunk's start.
std::wstring LastLine(const std::wstring& chunk);

}  // namespace n_pov
