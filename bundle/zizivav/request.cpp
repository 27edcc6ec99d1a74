/*
 * Parses one request from a byte reader: a kind byte, a little-endian u32 path length in UTF-16
 * units, the path, then a little-endian u32 payload length and the payload. Each length is checked
 * before its bytes are read or allocated. The payload decoders copy fixed wire records with memcpy
 * and then check the fields the proxy depends on. MediaInfoReply lays out counts and records as
 * raw bytes.
 */
#include "bundle/zizivav/request.h"

#include <cstring>

#include "system/text.h"

namespace n_pov::n_proxy {

namespace {

// Little-endian: bytes 01 02 00 00 give 0x0201 = 513. The top byte is widened first so that
// shifting it by 24 cannot overflow an int.
bool ReadU32(const t_ReadExactly& read, std::uint32_t& value) {
  std::uint8_t bytes[4];
  if (read(bytes, 4) != 4) return false;
  value =
      bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  return true;
}

// Each kind needs an exact payload size; every other kind must carry no payload.
std::uint32_t PayloadLengthFor(std::uint8_t kind) {
  switch (kind) {
    case kTransferAudio: return sizeof(AudioStreamInfo);
    case kTransferVideo: return sizeof(VideoStreamInfo) + sizeof(t_VideoSettingsBlock);
    default: return 0;
  }
}

}  // namespace

bool ReadRequest(const t_ReadExactly& read, t_Request& request, std::string& error) {
  if (read(&request.kind, 1) != 1) {
    error = "no request on standard input";
    return false;
  }
  // Unknown kinds are rejected before any more input is read.
  if (request.kind > kTransferVideo) {
    error = "unknown request " + std::to_string(request.kind);
    return false;
  }
  std::uint32_t units = 0;
  if (!ReadU32(read, units)) {
    error = "truncated request: no path length";
    return false;
  }
  // Zero and over-long lengths are refused before allocating, so the path buffer is at most 65534
  // bytes.
  if (units == 0 || units > kMaxPathUnits) {
    error = "malformed request: path length " + std::to_string(units);
    return false;
  }
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(units) * 2);
  if (read(raw.data(), raw.size()) != raw.size()) {
    error = "truncated request: path";
    return false;
  }
  request.path.resize(units);
  for (std::uint32_t i = 0; i < units; ++i) {
    // Each unit is two bytes, low byte first; for example, 41 00 gives u'A'. Surrogates are kept
    // exactly as they arrive.
    request.path[i] = static_cast<char16_t>(raw[2 * i] | (raw[2 * i + 1] << 8));
  }
  std::uint32_t length = 0;
  if (!ReadU32(read, length)) {
    error = "truncated request: no payload length";
    return false;
  }
  // A payload that is not exactly its kind's size is refused before it is read.
  if (length != PayloadLengthFor(request.kind)) {
    error = "malformed request: payload of " + std::to_string(length) + " bytes for request " +
            std::to_string(request.kind);
    return false;
  }
  request.payload.resize(length);
  // A zero-length payload skips the read, so an input ending right after the length still
  // succeeds.
  if (length != 0 && read(request.payload.data(), length) != length) {
    error = "truncated request: payload";
    return false;
  }
  return true;
}

bool DecodeAudioPayload(const std::vector<std::uint8_t>& payload, AudioStreamInfo& stream,
                        std::string& error) {
  if (payload.size() != sizeof stream) {
    error = "malformed audio request";
    return false;
  }
  std::memcpy(&stream, payload.data(), sizeof stream);
  return true;
}

bool DecodeVideoPayload(const std::vector<std::uint8_t>& payload, VideoStreamInfo& stream,
                        t_VideoSettingsBlock& settings, std::string& error) {
  if (payload.size() != sizeof stream + sizeof settings) {
    error = "malformed video request";
    return false;
  }
  std::memcpy(&stream, payload.data(), sizeof stream);
  std::memcpy(&settings, payload.data() + sizeof stream, sizeof settings);
  const auto& s = settings;
  // Both sides must be between 1 and 16384.
  if (s.outputWidth == 0 || s.outputHeight == 0 || s.outputWidth > 16384 ||
      s.outputHeight > 16384) {
    error = "video settings: output size " + std::to_string(s.outputWidth) + "x" +
            std::to_string(s.outputHeight) + " is out of range";
    return false;
  }
  const bool knownStandard =
      s.standard == kStandardBt601 || s.standard == kStandardBt709 || s.standard == kStandardBt2020;
  if ((s.bitDepth != 8 && s.bitDepth != 10) || s.colorSpace > kColourYCbCr ||
      s.subsampling > kSubsampling420 || !knownStandard || s.inputRange > kRangePc ||
      s.outputRange > kRangePc || s.resizeMethod > t_ResizeMethod::kSpline) {
    error = "video settings: unknown depth, colour format, standard, range or resize method";
    return false;
  }
  // The encoders size chroma planes as width / 2 (and height / 2): odd sizes cannot match.
  bool rgb = s.colorSpace == kColourRgb;
  // For example, a 4:2:2 output 1919 wide is refused. RGB, and 4:4:4 width checks, are exempt
  // because they have no halved planes.
  if (!rgb && s.subsampling != kSubsampling444 && s.outputWidth % 2 != 0) {
    error = "video settings: subsampled output needs an even width";
    return false;
  }
  if (!rgb && s.subsampling == kSubsampling420 && s.outputHeight % 2 != 0) {
    error = "video settings: 4:2:0 output needs an even height";
    return false;
  }
  if (stream.fpsNumerator == 0 || stream.fpsDenominator == 0) {
    error = "video request: frame rate is zero";
    return false;
  }
  if (stream.frameCount == 0) {
    error = "video request: frame count is zero";
    return false;
  }
  // Only 0, 90, 180 and 270 pass, since every other value fails one of the two tests.
  if (stream.rotation % 90 != 0 || stream.rotation >= 360) {
    error = "video request: pictures turn by quarter turns only";
    return false;
  }
  return true;
}

std::vector<std::uint8_t> MediaInfoReply(const std::vector<VideoStreamInfo>& videos,
                                         const std::vector<AudioStreamInfo>& audios) {
  // The first 8 bytes are the two counts in host byte order. The records follow them byte for
  // byte.
  std::vector<std::uint8_t> reply(8);
  const std::uint32_t counts[2] = {static_cast<std::uint32_t>(videos.size()),
                                   static_cast<std::uint32_t>(audios.size())};
  std::memcpy(reply.data(), counts, 8);
  for (const auto& v : videos) {
    auto bytes = reinterpret_cast<const std::uint8_t*>(&v);
    reply.insert(reply.end(), bytes, bytes + sizeof v);
  }
  for (const auto& a : audios) {
    auto bytes = reinterpret_cast<const std::uint8_t*>(&a);
    reply.insert(reply.end(), bytes, bytes + sizeof a);
  }
  return reply;
}

std::string Utf16ToUtf8(const std::u16string& text) {
  return n_system::ToValidUtf8(n_system::FromUtf16(text));
}

}  // namespace n_pov::n_proxy
