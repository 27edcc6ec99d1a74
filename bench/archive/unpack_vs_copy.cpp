// kivo-bench-archive: how long unpacking the program's tool archive takes against plainly
// copying the same eleven files, measured side by side in one run.
//
// The archive is this program's own resource 106, the one the build packs for the program,
// or the archive file named as the only argument (e.g. the native build's archive, measured
// under Wine); a file is unpacked through the same code with an empty stand-in program folder.
// Each round unpacks it with UnpackTools into an emptied folder, decodes it alone (no files),
// and copies the eleven files of an earlier unpack into another emptied folder; the report
// gives the median of each and the ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "system/file.h"
#include "system/fs.h"
#include "tools/archive_image.h"
#include "tools/tool_archive.h"
#include "tools/tool_unpacker.h"

namespace {

namespace fs = std::filesystem;
using t_Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;

void Empty(const fs::path& folder) {
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
}

double Milliseconds(const std::function<bool()>& step) {
  const auto start = t_Clock::now();
  if (!step()) {
    std::fprintf(stderr, "kivo-bench-archive: a step failed\n");
    std::exit(1);
  }
  return std::chrono::duration<double, std::milli>(t_Clock::now() - start).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::wstring WithSeparator(const fs::path& folder) {
  return folder.wstring() + n_pov::n_system::kPathSeparator;
}

}  // namespace

int main(int argc, char** argv) {
  n_pov::n_system::t_ByteRange archive =
      n_pov::n_system::LoadRcData(n_pov::kToolArchiveResourceId).second;
  std::vector<std::uint8_t> file;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    archive = {file.data(), file.data() + file.size()};
  }
  if (archive.begin == nullptr || archive.begin == archive.end) {
    std::fprintf(stderr, "kivo-bench-archive: no archive\n");
    return 1;
  }
  const fs::path root =
      fs::temp_directory_path() /
      ("kivo-bench-archive-" + std::to_string(t_Clock::now().time_since_epoch().count()));
  const fs::path source = root / "source", unpacked = root / "unpacked", copied = root / "copied";
  const fs::path program = root / "program";
  Empty(source);
  Empty(program);
  const auto unpackInto = [&](n_pov::ToolSet& tools, const fs::path& folder) {
    return argc > 1 ? n_pov::UnpackToolArchive(archive, tools, WithSeparator(folder),
                                               WithSeparator(program))
                    : n_pov::UnpackTools(tools, WithSeparator(folder));
  };
  n_pov::ToolSet tools;
  if (!unpackInto(tools, source)) {
    std::fprintf(stderr, "kivo-bench-archive: the embedded archive does not unpack\n");
    return 1;
  }

  std::uint64_t unpackedBytes = 0;
  std::vector<double> unpack, decode, copy;
  for (int round = 0; round < kRounds; ++round) {
    Empty(unpacked);
    unpack.push_back(Milliseconds([&] { return unpackInto(tools, unpacked); }));
    decode.push_back(Milliseconds([&] {
      n_pov::n_system::t_PageBuffer image;
      n_pov::t_ToolBytesTable files;
      const bool ok = n_pov::ReadToolArchive(archive.begin, archive.end, image, files);
      unpackedBytes = image.Size();
      return ok;
    }));
    Empty(copied);
    copy.push_back(Milliseconds([&] {
      for (std::size_t i = 0; i < n_pov::kToolCount; ++i) {
        if (!fs::copy_file(source / n_pov::kToolNames[i], copied / n_pov::kToolNames[i])) {
          return false;
        }
      }
      return true;
    }));
  }
  std::error_code ignored;
  fs::remove_all(root, ignored);

  const double u = Median(unpack), d = Median(decode), c = Median(copy);
  std::printf("archive: %zu bytes packed, %llu bytes unpacked (%d rounds, medians)\n",
              static_cast<std::size_t>(archive.end - archive.begin),
              static_cast<unsigned long long>(unpackedBytes), kRounds);
  std::printf("unpack (decode + write 11 files): %9.2f ms\n", u);
  std::printf("  of which decoding alone:        %9.2f ms\n", d);
  std::printf("plain copy of the same 11 files:  %9.2f ms\n", c);
  std::printf("ratio unpack / copy:              %9.2f\n", c > 0 ? u / c : 0.0);
  return 0;
}
