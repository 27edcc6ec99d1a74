// Reads a WAV stream from a byte source that cannot seek (a pipe): the header chunks
// in order up to "data", then the samples as 32-bit float, one plane per channel. A
// data length of 0 or 0xFFFFFFFF (a stream written before its length was known) means
// "up to the end of the input".
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace n_pov::n_aac {

struct t_WavFormat {
  int channels = 0;
  int sampleRate = 0;
  int bitsPerSample = 0;
  bool isFloat = false;
};

// Returns the number of bytes read (fewer only at the end of input).
using t_ByteSource = std::function<std::size_t(void* buffer, std::size_t size)>;

class t_WavReader {
 public:
  explicit t_WavReader(t_ByteSource source) : source_(std::move(source)) {}

  bool ReadHeader(bool ignoreLength, std::string& error);
  const t_WavFormat& Format() const { return format_; }

  // Up to `frames` samples per channel into `planes` (resized to the channel count);
  // returns the count read, 0 at the end.
  std::size_t ReadFloat(std::size_t frames, std::vector<std::vector<float>>& planes);

 private:
  std::size_t ReadFully(void* buffer, std::size_t size);
  bool Skip(std::uint64_t size);
  // The "fmt " chunk of `size` bytes, into format_; false with `error` set when it is not
  // one the encoder takes.
  bool ReadFormat(std::uint32_t size, std::string& error);

  t_ByteSource source_;
  t_WavFormat format_;
  bool untilEnd_ = false;
  std::uint64_t remaining_ = 0;
  std::vector<std::uint8_t> raw_;
};

}  // namespace n_pov::n_aac
