// kivo-archive-writer: packs the eleven tool files into the archive the program carries as
// resource 106. Runs on the build machine in both configurations.
//
//   kivo-archive-writer [--lc N] [--lp N] [--pb N] [--dictionary BYTES[K|M]] [--level N]
//                       OUTPUT FILE0 ... FILE10
//
// The files are given in tool-table order. OUTPUT is replaced only once the archive is
// complete, so a failed run never leaves a half archive for the build to embed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bundle/archive/archive_encoder.h"

namespace {

// It returns the exit code, so that main can write `return Fail(...)` in one step.
int Fail(const std::string& message) {
  std::fprintf(stderr, "kivo-archive-writer: %s\n", message.c_str());
  return 1;
}

bool ParseNumber(const std::string& text, unsigned long long maximum, unsigned long long& value) {
  // The character filter rejects signs and spaces before stoull sees the text, so "-1" can never
  // wrap round to a huge value.
  if (text.empty() || text.find_first_not_of("0123456789KkMm") != std::string::npos) return false;
  std::size_t used = 0;
  try {
    // Text that starts with a suffix letter, such as "K", makes stoull throw, and that is reported
    // as false.
    value = std::stoull(text, &used);
  } catch (...) {
    return false;
  }
  // The suffix must be exactly one K or M at the end; "1K5" reads as 1 with the suffix "K5" and is
  // refused.
  const std::string suffix = text.substr(used);
  unsigned shift = 0;
  if (suffix == "K" || suffix == "k") {
    shift = 10;
  } else if (suffix == "M" || suffix == "m") {
    shift = 20;
  } else if (!suffix.empty()) {
    return false;
  }
  // The limit is checked before the shift so the shift cannot overflow. With the 1 << 30 limit,
  // "1024M" passes (1024 <= 1024) and "1025M" fails; with a limit of 8, "8K" fails because 8 >> 10
  // is 0.
  if (value > (maximum >> shift)) return false;
  value <<= shift;
  return true;
}

bool ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // Reading to the end sets eofbit and failbit as a matter of course; only badbit marks a real
  // read error.
  return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The data goes to OUTPUT.part first and is renamed into place only after a clean close, so the
  // final name never holds a partial archive.
  const std::string part = path + ".part";
  {
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing before the check lets errors that appear when the buffer is flushed set the stream's
    // failure state.
    out.close();
    if (!out) {
      std::remove(part.c_str());
      return false;
    }
  }
  if (std::rename(part.c_str(), path.c_str()) != 0) {
    std::remove(part.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  n_pov::t_ArchiveOptions options;
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Any argument longer than two characters that begins with "--" takes the next argument as its
    // value; a bare "--" or a single-dash argument counts as positional.
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (i + 1 >= argc) return Fail("missing value after " + arg);
      const std::string text = argv[++i];
      unsigned long long value = 0;
      // Both an unknown option name and a value outside its range fall through to the same "bad
      // option" message.
      if (arg == "--lc" && ParseNumber(text, 8, value)) {
        options.literalContextBits = static_cast<unsigned>(value);
      } else if (arg == "--lp" && ParseNumber(text, 4, value)) {
        options.literalPositionBits = static_cast<unsigned>(value);
      } else if (arg == "--pb" && ParseNumber(text, 4, value)) {
        options.positionBits = static_cast<unsigned>(value);
      } else if (arg == "--dictionary" && ParseNumber(text, 1ull << 30, value) &&
                 value >= (1u << 12)) {
        options.dictionaryBytes = static_cast<std::uint32_t>(value);
      } else if (arg == "--level" && ParseNumber(text, 9, value)) {
        options.level = static_cast<int>(value);
      } else {
        return Fail("bad option " + arg + " " + text);
      }
    } else {
      positional.push_back(arg);
    }
  }
  // This only requires OUTPUT plus at least one file; BuildToolImage checks the exact file count.
  if (positional.size() < 2) {
    return Fail(
        "usage: kivo-archive-writer [--lc N] [--lp N] [--pb N] [--dictionary BYTES[K|M]] "
        "[--level N] OUTPUT FILE...");
  }

  // File i is read from positional[i + 1], which keeps the files in the order they were given on
  // the command line.
  std::vector<std::vector<std::uint8_t>> files(positional.size() - 1);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!ReadWholeFile(positional[i + 1], files[i])) {
      return Fail("cannot read " + positional[i + 1]);
    }
  }
  std::string error;
  std::vector<std::uint8_t> image;
  std::vector<std::uint8_t> archive;
  if (!n_pov::BuildToolImage(files, image, error) ||
      !n_pov::EncodeToolArchive(image, options, archive, error)) {
    return Fail(error);
  }
  // OUTPUT is touched only after both building and encoding have succeeded.
  if (!WriteWholeFile(positional[0], archive)) return Fail("cannot write " + positional[0]);
  std::printf("kivo-archive-writer: %zu files, %zu bytes unpacked, %zu bytes packed\n",
              files.size(), image.size(), archive.size());
  return 0;
}
