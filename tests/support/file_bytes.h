// Whole files as bytes, for tests that set a file up or look at what a program wrote. Wide
// paths go through UTF-8, so no locale decides how a non-ASCII name converts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace n_pov::n_test {

std::filesystem::path PathOf(const std::wstring& path);
std::wstring WideOf(const std::filesystem::path& path);

// The file's bytes. A file that cannot be read is a test failure (and reads as nothing).
std::string ReadBytes(const std::filesystem::path& path);
std::string ReadBytes(const std::wstring& path);
std::vector<std::uint8_t> ReadByteVector(const std::filesystem::path& path);

// Replaces the file's contents. False, and a test failure, when it cannot be written.
bool WriteBytes(const std::filesystem::path& path, std::string_view bytes);
bool WriteBytes(const std::wstring& path, std::string_view bytes);
bool WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

}  // namespace n_pov::n_test
