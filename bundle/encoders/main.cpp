// One encoder entry; the build makes four of them (x264-8, x264-10, x265-8, x265-10)
// from this file with KIVO_ENCODER_NAME and KIVO_OUTPUT_DEPTH.
#include "bundle/encoders/encoder_launch.h"

int main(int argc, char** argv) {
  std::vector<std::string> passed(argv + 1, argv + argc);
  return n_pov::n_encoder::RunEncoder(
      KIVO_ENCODER_NAME, n_pov::n_encoder::EncoderArguments(passed, KIVO_OUTPUT_DEPTH));
}
