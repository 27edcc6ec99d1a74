/*
 * Parses a RIFF/WAVE stream from a byte source that cannot seek and converts its samples to float
 * planes. ReadHeader must run first: it walks the chunks, has ReadFormat fill and check format_,
 * and stops at "data" with untilEnd_ and remaining_ set. ReadFloat then reads whole sample frames.
 * ReadFully and Skip hide the short reads a pipe can return.
 */
#include "bundle/neroaac/wav_reader.h"

#include <cstring>

namespace n_pov::n_aac {

namespace {

// Little-endian reads. The top byte is cast to unsigned first, so shifting it by 24 cannot
// overflow a signed int.
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
unsigned U16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }

constexpr unsigned kFormatPcm = 1, kFormatFloat = 3, kFormatExtensible = 0xFFFE;

// Why the encoder cannot take the samples `format` describes; empty when it can.
std::string UnsupportedFormatText(const t_WavFormat& format, unsigned tag, unsigned blockAlign) {
  // Integer PCM of 8, 16, 24 or 32 bits and float of 32 or 64 bits are the only sample types
  // ReadFloat converts.
  bool pcmOk = tag == kFormatPcm && (format.bitsPerSample == 8 || format.bitsPerSample == 16 ||
                                     format.bitsPerSample == 24 || format.bitsPerSample == 32);
  bool floatOk = tag == kFormatFloat && (format.bitsPerSample == 32 || format.bitsPerSample == 64);
  if (!pcmOk && !floatOk) {
    return "unsupported WAV sample format (tag " + std::to_string(tag) + ", " +
           std::to_string(format.bitsPerSample) + " bits)";
  }
  // The block alignment must be exactly one sample per channel, for example 4 bytes for 16-bit
  // stereo, because ReadFloat steps through the data by that size.
  if (format.channels < 1 || format.channels > 8 || format.sampleRate <= 0 ||
      blockAlign != static_cast<unsigned>(format.channels * format.bitsPerSample / 8)) {
    return "unsupported WAV layout (" + std::to_string(format.channels) + " channels, " +
           std::to_string(format.sampleRate) + " Hz)";
  }
  return {};
}

}  // namespace

std::size_t t_WavReader::ReadFully(void* buffer, std::size_t size) {
  auto bytes = static_cast<std::uint8_t*>(buffer);
  std::size_t done = 0;
  while (done < size) {
    std::size_t got = source_(bytes + done, size - done);
    // A zero return is taken as the end of input, and the caller sees the short count.
    if (got == 0) break;
    done += got;
  }
  return done;
}

bool t_WavReader::Skip(std::uint64_t size) {
  std::uint8_t scratch[4096];
  while (size > 0) {
    std::size_t step = size < sizeof scratch ? static_cast<std::size_t>(size) : sizeof scratch;
    if (ReadFully(scratch, step) != step) return false;
    size -= step;
  }
  return true;
}

bool t_WavReader::ReadFormat(std::uint32_t size, std::string& error) {
  if (size < 16 || size > 1024) {
    error = "malformed WAV format chunk";
    return false;
  }
  // Chunks are padded to an even length, so an odd size reads one extra byte to stay aligned with
  // the next chunk header.
  std::vector<std::uint8_t> fmt(size + (size & 1));
  if (ReadFully(fmt.data(), fmt.size()) != fmt.size()) {
    error = "the WAV stream ends inside its format chunk";
    return false;
  }
  unsigned tag = U16(&fmt[0]);
  // The extensible format carries the real tag in the first two bytes of its subformat, at offset
  // 24 of a chunk of at least 40 bytes.
  if (tag == kFormatExtensible && size >= 40) tag = U16(&fmt[24]);
  format_.channels = static_cast<int>(U16(&fmt[2]));
  format_.sampleRate = static_cast<int>(U32(&fmt[4]));
  format_.bitsPerSample = static_cast<int>(U16(&fmt[14]));
  format_.isFloat = tag == kFormatFloat;
  const std::string unsupported = UnsupportedFormatText(format_, tag, U16(&fmt[12]));
  if (!unsupported.empty()) {
    error = unsupported;
    return false;
  }
  return true;
}

bool t_WavReader::ReadHeader(bool ignoreLength, std::string& error) {
  std::uint8_t head[12];
  if (ReadFully(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = "the input is not a WAV stream";
    return false;
  }
  bool haveFormat = false;
  for (;;) {
    std::uint8_t chunk[8];
    if (ReadFully(chunk, 8) != 8) {
      error = "the WAV stream ends before its data";
      return false;
    }
    std::uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (!ReadFormat(size, error)) return false;
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (!haveFormat) {
        error = "the WAV data comes before its format";
        return false;
      }
      // Either case makes ReadFloat ignore remaining_ and read until the source runs dry.
      untilEnd_ = ignoreLength || size == 0 || size == 0xFFFFFFFF;
      remaining_ = size;
      // Returns with the source positioned at the first sample byte.
      return true;
    } else if (!Skip(static_cast<std::uint64_t>(size) + (size & 1))) {
      error = "the WAV stream ends inside a chunk";
      return false;
    }
  }
}

std::size_t t_WavReader::ReadFloat(std::size_t frames, std::vector<std::vector<float>>& planes) {
  const int channels = format_.channels;
  const std::size_t sampleBytes = static_cast<std::size_t>(format_.bitsPerSample / 8);
  const std::size_t frameBytes = sampleBytes * static_cast<std::size_t>(channels);
  std::size_t wanted = frames * frameBytes;
  // With a known length, the request is cut to whole frames of what is left: 10 bytes remaining
  // with 4-byte frames reads 8.
  if (!untilEnd_ && wanted > remaining_) {
    wanted = static_cast<std::size_t>(remaining_ / frameBytes * frameBytes);
  }
  raw_.resize(wanted);
  std::size_t got = ReadFully(raw_.data(), wanted);
  if (!untilEnd_) remaining_ -= got;
  std::size_t count = got / frameBytes;  // a trailing partial sample is dropped
  planes.resize(static_cast<std::size_t>(channels));
  for (auto& plane : planes) plane.resize(count);
  const std::uint8_t* p = raw_.data();
  for (std::size_t i = 0; i < count; ++i) {
    for (int c = 0; c < channels; ++c, p += sampleBytes) {
      float v;
      switch (format_.bitsPerSample) {
        // 8-bit samples are unsigned, with silence at 128. The other integer sizes are signed and
        // scaled by their full range, so every value falls from -1 to just under 1.
        case 8: v = (static_cast<float>(*p) - 128.0f) / 128.0f; break;
        case 16: v = static_cast<float>(static_cast<std::int16_t>(U16(p))) / 32768.0f; break;
        case 24: {
          // The three bytes go into the top of a 32-bit word, so the signed shift right by 8
          // brings back the sample's sign.
          std::uint32_t bits = (static_cast<std::uint32_t>(p[0]) << 8) |
                               (static_cast<std::uint32_t>(p[1]) << 16) |
                               (static_cast<std::uint32_t>(p[2]) << 24);
          v = static_cast<float>(static_cast<std::int32_t>(bits) >> 8) / 8388608.0f;
          break;
        }
        case 32:
          if (format_.isFloat) {
            std::memcpy(&v, p, 4);
          } else {
            v = static_cast<float>(static_cast<double>(static_cast<std::int32_t>(U32(p))) /
                                   2147483648.0);
          }
          break;
        // Only 64-bit float reaches here, as the format check allows no other size.
        default: {
          double d;
          std::memcpy(&d, p, 8);
          v = static_cast<float>(d);
        }
      }
      planes[static_cast<std::size_t>(c)][i] = v;
    }
  }
  return count;
}

}  // namespace n_pov::n_aac
