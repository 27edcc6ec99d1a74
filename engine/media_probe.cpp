/*
 * Handles the proxy's byte protocol and judges what the proxy reports. BuildProxyRequest packs a
 * request, ParseMediaInfo copies the reply's fixed-size stream records, CheckMediaInfo refuses or
 * trims them against the preset, and MediaInfoLogText describes them for the log. While a tool
 * runs, t_ProxyProgressReader removes progress markers from the proxy's output and keeps the
 * latest percentage, carrying over a marker split across two reads. Every integer on the wire is
 * four bytes, little-endian.
 */
#include "engine/media_probe.h"

#include <cstring>

#include "engine/error_code.h"
#include "engine/log_sink.h"
#include "system/text.h"

namespace n_pov {

namespace {

void AppendU32(std::string& out, std::uint32_t value) {
  // Least significant byte first: 0x01020304 is written as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t ReadU32(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  // The inverse of AppendU32. The caller must ensure that four bytes exist at the offset.
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[offset + i]);
  return value;
}

}  // namespace

const wchar_t* const kFrameRateHelpAddress = L"http://avisynth.nl/index.php/FPS";

std::string BuildProxyRequest(std::uint8_t request, const std::wstring& path, const void* payload,
                              std::uint32_t payloadLength) {
  const std::u16string units = n_system::ToUtf16(path);
  std::string out;
  // The layout is a one-byte request, the path's UTF-16 unit count, the units in little-endian
  // order, the payload length and the payload. A five-unit path with no payload takes 19 bytes.
  out.reserve(1 + 4 + units.size() * 2 + 4 + payloadLength);
  out += static_cast<char>(request);
  AppendU32(out, static_cast<std::uint32_t>(units.size()));
  for (char16_t unit : units) {
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  AppendU32(out, payloadLength);
  if (payloadLength != 0) out.append(static_cast<const char*>(payload), payloadLength);
  return out;
}

bool ParseMediaInfo(const std::string& reply, t_MediaInfo& info) {
  info.video.clear();
  info.audio.clear();
  // A reply too short to hold the counts, or one stating no video, is accepted as empty. Audio
  // counts are then ignored, and the later check refuses the task for lack of video.
  if (reply.size() < 8) return true;
  const std::uint64_t videoCount = ReadU32(reply, 0);
  const std::uint64_t audioCount = ReadU32(reply, 4);
  if (videoCount == 0) return true;
  // The counts are held in 64 bits, so multiplying them by the record sizes cannot wrap before the
  // length check.
  const std::uint64_t videoEnd = 8 + videoCount * sizeof(VideoStreamInfo);
  const std::uint64_t audioEnd = videoEnd + audioCount * sizeof(AudioStreamInfo);
  // A reply holding fewer bytes than its counts state is rejected, and both lists are left empty.
  if (videoEnd > reply.size() || audioEnd > reply.size()) return false;
  info.video.resize(videoCount);
  std::memcpy(info.video.data(), reply.data() + 8, videoCount * sizeof(VideoStreamInfo));
  if (audioCount == 0) return true;
  info.audio.resize(audioCount);
  std::memcpy(info.audio.data(), reply.data() + videoEnd, audioCount * sizeof(AudioStreamInfo));
  return true;
}

bool IsUnsupportedVideo(const VideoStreamInfo& s) {
  // A colour space above YCbCr or a subsampling above 4:2:0 is outside what the later stages
  // handle.
  if (s.colorSpace > kColourYCbCr || s.subsampling > kSubsampling420) return true;
  if (s.width < 1 || s.width > 9000 || s.height < 1 || s.height > 9000) return true;
  // An odd width is allowed only without chroma subsampling. An odd height is refused only for
  // 4:2:0, the one layout that halves the chroma vertically.
  if (s.subsampling != kSubsampling444 && s.width % 2 != 0) return true;
  if (s.subsampling == kSubsampling420 && s.height % 2 != 0) return true;
  if (s.fpsNumerator == 0 || s.fpsDenominator == 0) return true;
  if (s.bitsPerSample != 8 && s.bitsPerSample != 16) return true;
  // Streams numbered 72 or higher are dropped.
  if (s.streamNumber >= 72) return true;
  return s.frameCount == 0;
}

bool IsUnsupportedAudio(const AudioStreamInfo& a) {
  // A zero rate, channel count or length, a sample kind other than integer or float, or a sample
  // size that is not whole bytes drops the stream.
  if (a.sampleRate == 0 || a.channels == 0 || a.sampleCount == 0) return true;
  if (a.sampleKind != t_SampleKind::kInteger && a.sampleKind != t_SampleKind::kFloat) return true;
  if (a.bitsPerSample == 0 || a.bitsPerSample % 8 != 0) return true;
  return a.streamNumber >= 72;
}

std::optional<ErrorCode> CheckMediaInfo(t_MediaInfo& info, const Preset& preset) {
  // Walks backward so that erasing a stream does not shift the streams still to be checked.
  for (std::size_t i = info.video.size(); i-- > 0;) {
    const VideoStreamInfo& s = info.video[i];
    // These refusals apply to every reported stream, including one that the next check would only
    // have dropped. The first offending stream from the end decides the error.
    if (s.colorSpace > preset.colorSpace) return kErrorYcbcrToRgb;
    if (s.subsampling > preset.subsampling) return kErrorUpsampling;
    if (IsUnsupportedVideo(s)) {
      info.video.erase(info.video.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (info.video.empty()) return kErrorNoVideo;
  for (std::size_t i = info.audio.size(); i-- > 0;) {
    if (IsUnsupportedAudio(info.audio[i])) {
      info.audio.erase(info.audio.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  return std::nullopt;
}

bool IsKnownFrameRate(std::uint32_t numerator, std::uint32_t denominator) {
  static const std::uint32_t kNtsc[] = {4000,  6000,  8000,  10000, 12000, 15000,
                                        24000, 30000, 48000, 60000, 96000, 120000};
  static const std::uint32_t kPal2997[] = {125, 100, 50, 25};
  static const std::uint32_t kWhole[] = {1,  4,  6,  8,  10, 12, 15,  24,
                                         25, 30, 48, 50, 60, 96, 100, 120};
  // The denominator selects the list: 30000/1001 and 25/1 are known rates, while 30000/1000 falls
  // through every branch and is reported as suspicious.
  if (denominator == 1001) {
    for (std::uint32_t n : kNtsc) {
      if (n == numerator) return true;
    }
  } else if (numerator == 2997) {
    for (std::uint32_t d : kPal2997) {
      if (d == denominator) return true;
    }
  } else if (denominator == 1) {
    for (std::uint32_t n : kWhole) {
      if (n == numerator) return true;
    }
  }
  return false;
}

std::wstring MediaInfoLogText(const t_MediaInfo& info) {
  std::wstring text = L"got media info:\r\n";
  text += L"\tfile contains ";
  if (info.video.empty()) {
    text += L"no video streams;\r\n";
  } else {
    text += FormatText(L"%u video stream(s):\r\n", {info.video.size()});
    for (const VideoStreamInfo& s : info.video) {
      // The fraction is computed in 32 bits, as the log has always shown it; the duration in 64.
      const std::uint32_t thousandths =
          s.fpsDenominator
              ? static_cast<std::uint32_t>(s.fpsNumerator * 1000u) / s.fpsDenominator % 1000u
              : 0;
      // For 30000/1001 this gives 29 whole frames per second, with 970 from the 32-bit product as
      // the thousandths. A zero denominator gives 0 for both.
      const std::uint32_t whole = s.fpsDenominator ? s.fpsNumerator / s.fpsDenominator : 0;
      // The duration in whole seconds: 1000 frames at 25/1 gives 1000 × 1 / 25 = 40.
      const std::uint64_t seconds =
          s.fpsNumerator
              ? s.frameCount * static_cast<std::uint64_t>(s.fpsDenominator) / s.fpsNumerator
              : 0;
      text += FormatText(
          L"\t\tvideo stream #%u, %ux%u pixels, %s colorspace, %s subsampling, %u/%u frames per "
          L"second (%u.%u), "
          L"%u frames (%us);\r\n",
          {s.streamNumber, s.width, s.height, ColorSpaceName(s.colorSpace),
           SubsamplingName(s.subsampling), s.fpsNumerator, s.fpsDenominator, whole, thousandths,
           static_cast<std::uint32_t>(s.frameCount), seconds});
      // An unusual rate adds only a hint line. It does not refuse or drop the stream.
      if (!IsKnownFrameRate(s.fpsNumerator, s.fpsDenominator)) {
        text += L"\t\tframe rate is suspicious, consider using AssumeFPS, see ";
        text += kFrameRateHelpAddress;
        text += L"\r\n";
      }
    }
  }
  text += L"\tfile contains ";
  if (info.audio.empty()) {
    text += L"no audio streams;\r\n";
  } else {
    text += FormatText(L"%u audio stream(s):\r\n", {info.audio.size()});
    for (const AudioStreamInfo& a : info.audio) {
      // The whole seconds of audio: 480000 samples at 48000 per second give 10.
      const std::uint64_t seconds = a.sampleRate ? a.sampleCount / a.sampleRate : 0;
      text += FormatText(
          L"\t\taudio stream #%u, %u channels, %u bits per sample, %u samples per second, %u "
          L"samples (%us);\r\n",
          {a.streamNumber, a.channels, a.bitsPerSample, a.sampleRate,
           static_cast<std::uint32_t>(a.sampleCount), seconds});
    }
  }
  return text;
}

std::optional<std::uint8_t> ParseProxyProgress(const std::string& chunk, std::wstring& text) {
  std::optional<std::uint8_t> result;
  // The last marker that has its value byte; a lone marker at the very end is incomplete.
  if (chunk.size() >= 2) {
    // The search starts at the second-to-last byte, so a marker in the final byte, whose value has
    // not arrived, is never taken.
    const std::size_t last = chunk.rfind(static_cast<char>(kProgressMarker), chunk.size() - 2);
    if (last != std::string::npos) {
      const auto value = static_cast<std::uint8_t>(chunk[last + 1]);
      // A value above 100 is ignored, and the result stays empty.
      if (value <= 100) result = value;
    }
  }
  text.clear();
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(chunk[i]);
    // Each marker and the byte after it are removed from the text, including a trailing lone
    // marker.
    if (byte == kProgressMarker) {
      ++i;  // the marker's value byte
      continue;
    }
    // Each remaining byte becomes one character as it stands, without any multi-byte decoding.
    text += static_cast<wchar_t>(byte);
  }
  return result;
}

bool EndsInsideMarker(const std::string& chunk) {
  // Walks in marker and value pairs, so a value byte that equals the marker is not mistaken for a
  // new marker.
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    if (static_cast<std::uint8_t>(chunk[i]) != kProgressMarker) continue;
    if (i + 1 == chunk.size()) return true;
    ++i;
  }
  return false;
}

std::optional<std::uint8_t> t_ProxyProgressReader::Read(std::string chunk, std::wstring& text) {
  // A marker left pending from the previous chunk is put back in front of this chunk, so that this
  // chunk's first byte is read as its value.
  if (markerPending_) chunk.insert(chunk.begin(), static_cast<char>(kProgressMarker));
  markerPending_ = EndsInsideMarker(chunk);
  return ParseProxyProgress(chunk, text);
}

std::wstring WidenBytes(const std::string& bytes) {
  std::wstring wide(bytes.size(), L'\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Each byte becomes the character of the same number (0 to 255), without any UTF-8 decoding.
    wide[i] = static_cast<wchar_t>(static_cast<std::uint8_t>(bytes[i]));
  }
  return wide;
}

std::wstring LastLine(const std::wstring& chunk) {
  std::size_t end = chunk.size();
  while (end > 0 && (chunk[end - 1] == L'\r' || chunk[end - 1] == L'\n')) --end;
  std::size_t begin = end;
  while (begin > 0 && chunk[begin - 1] != L'\r' && chunk[begin - 1] != L'\n') --begin;
  return chunk.substr(begin, end - begin);
}

}  // namespace n_pov
