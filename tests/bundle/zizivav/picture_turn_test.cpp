// Turning and halving picture planes in the proxy.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bundle/zizivav/picture_turn.h"

using namespace n_pov;

// A 3x2 plane of 2-byte samples turned each way, read back row by row.
TEST(PictureTurn, QuarterTurnsMoveEverySampleClockwise) {
  const std::uint16_t plane[2][3] = {{1, 2, 3}, {4, 5, 6}};
  const struct {
    int degrees, width;
    std::vector<std::uint16_t> rows;
  } cases[] = {
      {90, 2, {4, 1, 5, 2, 6, 3}}, {180, 3, {6, 5, 4, 3, 2, 1}}, {270, 2, {3, 6, 2, 5, 1, 4}}};
  for (const auto& c : cases) {
    std::vector<std::uint16_t> turned(6);
    n_proxy::TurnPlane(reinterpret_cast<const std::uint8_t*>(plane), 6, 3, 2, 2, c.degrees,
                       reinterpret_cast<std::uint8_t*>(turned.data()), c.width * 2);
    EXPECT_EQ(turned, c.rows) << c.degrees;
  }
  const std::uint8_t wide[2][4] = {{0, 255, 10, 13}, {7, 7, 200, 100}};
  std::uint8_t halved[2][2] = {};
  n_proxy::HalveWidth(&wide[0][0], 4, 4, 2, 1, &halved[0][0], 2);
  EXPECT_EQ(std::vector<int>({halved[0][0], halved[0][1], halved[1][0], halved[1][1]}),
            std::vector<int>({128, 12, 7, 150}));
}
