/*
 * Reads and writes whole files as bytes for tests. The wide-path and byte-vector overloads convert
 * and forward to the std::filesystem::path forms, so failures are handled in one place. A file
 * that cannot be opened for reading records a test failure and yields an empty string; a failed
 * write records one and returns false.
 */
#include "tests/support/file_bytes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "system/text.h"

namespace n_pov::n_test {

std::filesystem::path PathOf(const std::wstring& path) {
  return std::filesystem::u8path(n_system::ToUtf8(path));
}

std::wstring WideOf(const std::filesystem::path& path) {
  return n_system::FromUtf8(path.u8string());
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read " << path.u8string();
    return {};
  }
  // istreambuf_iterator copies bytes unformatted, so whitespace and zero bytes survive.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadBytes(const std::wstring& path) { return ReadBytes(PathOf(path)); }

std::vector<std::uint8_t> ReadByteVector(const std::filesystem::path& path) {
  const std::string bytes = ReadBytes(path);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing first flushes the buffer, so a late write error still shows in the stream state
  // checked next.
  out.close();
  if (!out) {
    ADD_FAILURE() << "cannot write " << path.u8string();
    return false;
  }
  return true;
}

bool WriteBytes(const std::wstring& path, std::string_view bytes) {
  return WriteBytes(PathOf(path), bytes);
}

bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  return WriteBytes(path,
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace n_pov::n_test
