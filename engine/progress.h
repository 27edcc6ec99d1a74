// How a task's progress byte grows through the pipeline. All divisions are unsigned
// integer divisions, each term on its own, and the sums wrap in one byte.
#pragma once

#include <cstdint>

namespace n_pov {

// During audio stream k (1-based, the files made so far) of A, the proxy at p percent.
std::uint8_t AudioProgress(unsigned k, unsigned audioCount, unsigned p);

// During a video pass: f video files made so far (1-based), n passes started for this
// stream, V kept video streams, P passes per stream, the proxy at p percent.
std::uint8_t VideoPassProgress(unsigned f, unsigned n, unsigned videoCount, unsigned passCount,
                               unsigned p);

// After pass n of the stream with f files made.
std::uint8_t VideoPassDoneProgress(unsigned f, unsigned n, unsigned videoCount, unsigned passCount);

constexpr std::uint8_t kAudioDoneProgress = 9;

}  // namespace n_pov
