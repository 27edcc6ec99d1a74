/*
 * Lays out a one-line progress display in character columns: Characters splits UTF-8 text so that
 * Columns, FitWidth and ShortenMiddle count, cut and pad by character rather than by byte. Bar,
 * DurationText, FramesPerSecondText and SizeText format the separate figures. LiveLine puts them
 * together, trying a 20-cell bar, then a 10-cell bar, then none, before it shortens the name and
 * preset in the middle. Whatever LiveLine builds is cut or padded by FitWidth to exactly the given
 * width.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace n_pov {

namespace {

// The text split into characters: UTF-8 sequences whole, any other byte alone.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(text[i]);
    // A lead byte of 0xF0 or more claims four bytes, 0xE0 three and 0xC0 two; ASCII and a lone
    // continuation byte take one.
    if (lead >= 0xF0) {
      length = 4;
    } else if (lead >= 0xE0) {
      length = 3;
    } else if (lead >= 0xC0) {
      length = 2;
    }
    for (std::size_t k = 1; k < length; ++k) {
      // A sequence cut off by the text's end, or by a byte not of the form 10xxxxxx, shrinks to
      // its lead byte alone, so a broken name never swallows the characters after it.
      if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
        length = 1;
        break;
      }
    }
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::string Joined(const std::vector<std::string>& characters, std::size_t first,
                   std::size_t count) {
  std::string out;
  for (std::size_t i = first; i < first + count; ++i) out += characters[i];
  return out;
}

// The fewest columns a shortened source name and preset name keep.
constexpr unsigned kNameColumns = 12;
constexpr unsigned kPresetColumns = 6;

std::string Printed(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

unsigned Columns(const std::string& text) { return static_cast<unsigned>(Characters(text).size()); }

std::string FitWidth(const std::string& line, unsigned width) {
  const std::vector<std::string> characters = Characters(line);
  const std::size_t kept = characters.size() < width ? characters.size() : width;
  // For example "abc" at width 5 becomes "abc  ", and "abcdef" at width 4 becomes "abcd".
  return Joined(characters, 0, kept) + std::string(width - kept, ' ');
}

std::string ShortenMiddle(const std::string& text, unsigned width) {
  const std::vector<std::string> characters = Characters(text);
  if (characters.size() <= width) return text;
  // Under 5 columns there is no room for "..." with a character on each side, so the text is
  // simply cut.
  if (width < 5) return Joined(characters, 0, width);
  // Width 12 gives tail 4 and head 5: five characters, "...", four characters; an odd spare column
  // goes to the head.
  const std::size_t tail = (width - 3) / 2;
  const std::size_t head = width - 3 - tail;
  return Joined(characters, 0, head) + "..." + Joined(characters, characters.size() - tail, tail);
}

std::string Bar(unsigned progress, unsigned cells) {
  if (progress > 100) progress = 100;
  // Integer division rounds down: 45% of 10 cells fills 4, giving "[####------]", two columns
  // wider than the cells.
  const unsigned filled = progress * cells / 100;
  return "[" + std::string(filled, '#') + std::string(cells - filled, '-') + "]";
}

std::string DurationText(double seconds) {
  // Zero, negative values and anything under half a second show as 0:00; 3723.4 rounds to 3723,
  // giving h 1, m 2, s 3 and "1:02:03".
  const long long total = seconds <= 0 ? 0 : std::llround(seconds);
  const long long h = total / 3600, m = total / 60 % 60, s = total % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", m, s);
  }
  return text;
}

std::string FramesPerSecondText(double fps) {
  // Below 100 the tenths still say something; above, they only flicker.
  return Printed(fps < 99.95 ? "%.1f fps" : "%.0f fps", fps);
}

std::string SizeText(std::uint64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " bytes";
  static const char* const kUnits[] = {"kB", "MB", "GB", "TB", "PB"};
  double value = static_cast<double>(bytes) / 1000;
  std::size_t unit = 0;
  // Three significant digits; a value that would round up to 1000 takes the next unit.
  while (value >= 999.5 && unit + 1 < sizeof kUnits / sizeof kUnits[0]) {
    value /= 1000;
    ++unit;
  }
  // Each cut point is where the shorter format would round up to a further digit: 9.996 prints
  // "10.0", not "10.00".
  const char* format = value < 9.995 ? "%.2f " : value < 99.95 ? "%.1f " : "%.0f ";
  return Printed(format, value) + kUnits[unit];
}

std::string LiveLine(const t_LiveLinePieces& pieces, unsigned width) {
  std::string figures;
  if (pieces.fps >= 0) figures += " | " + FramesPerSecondText(pieces.fps);
  if (pieces.secondsLeft >= 0) figures += " | " + DurationText(pieces.secondsLeft) + " left";
  const std::string percent = " " + std::to_string(pieces.progress) + "%";
  const auto compose = [&](const std::string& name, const std::string& preset, unsigned cells) {
    const std::string bar = cells ? " " + Bar(pieces.progress, cells) : std::string();
    return pieces.number + " " + name + " (" + preset + ") " + pieces.stage + figures + bar +
           percent;
  };
  for (const unsigned cells : {20u, 10u, 0u}) {
    const std::string line = compose(pieces.name, pieces.preset, cells);
    if (Columns(line) <= width) return FitWidth(line, width);
  }
  // The room left for the name and the preset together: the name keeps 12 columns as long as
  // the preset can give up all but 6 of its own.
  const unsigned rest = Columns(compose(std::string(), std::string(), 0));
  const unsigned room = width > rest ? width - rest : 0;
  const unsigned presetColumns = Columns(pieces.preset);
  unsigned presetRoom = presetColumns;
  // With a preset of 8 columns and room 16, 16 < 20, so the preset gets min(8, max(4, 6)) = 6 and
  // the name max(10, 12) = 12; the 2 columns over are then cut from the line's end by FitWidth.
  if (room < presetColumns + kNameColumns) {
    presetRoom = std::min(presetColumns,
                          std::max(room > kNameColumns ? room - kNameColumns : 0, kPresetColumns));
  }
  const unsigned nameRoom = std::max(room > presetRoom ? room - presetRoom : 0, kNameColumns);
  return FitWidth(
      compose(ShortenMiddle(pieces.name, nameRoom), ShortenMiddle(pieces.preset, presetRoom), 0),
      width);
}

}  // namespace n_pov
