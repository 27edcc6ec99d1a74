// The live progress line shown on a terminal, and the figures on it (speed, time, size):
// plain text arithmetic, tested without a terminal or a clock.
#pragma once

#include <cstdint>
#include <string>

namespace n_pov {

// Columns a UTF-8 text takes: one per character; a stray byte (a file name's bytes need not
// be UTF-8) counts one.
unsigned Columns(const std::string& text);
// Cut to `width` columns between characters, then padded with spaces to exactly `width`.
std::string FitWidth(const std::string& line, unsigned width);
// At most `width` columns: a longer text keeps its start and its end around "...".
std::string ShortenMiddle(const std::string& text, unsigned width);
std::string Bar(unsigned progress, unsigned cells);

std::string DurationText(double seconds);     // 0:07, 12:05, 1:02:03
std::string FramesPerSecondText(double fps);  // 41.3 fps, 250 fps
std::string SizeText(std::uint64_t bytes);    // 999 bytes, 1.50 kB, 12.3 MB, 4.70 GB

struct t_LiveLinePieces {
  std::string number;  // [1/3]
  std::string name;    // the source's file name
  std::string preset;
  std::string stage;        // shown whole whenever the terminal is wide enough for it
  double fps = -1;          // negative: not known, left out
  double secondsLeft = -1;  // negative: not known, left out
  unsigned progress = 0;    // percent
};

// "[1/3] clip.avi (fast) Encoding video, pass 1/2 | 41.3 fps | 2:13 left [#####-----] 45%" in
// exactly `width` columns. A narrow terminal takes room first from the bar (20 cells, then
// 10, then none), then from the middle of the source's name (down to 12 columns), then from
// the preset's name (down to 6), and only then from the line's end.
std::string LiveLine(const t_LiveLinePieces& pieces, unsigned width);

}  // namespace n_pov
