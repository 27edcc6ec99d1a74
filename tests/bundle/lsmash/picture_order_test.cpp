// The muxer's picture times: decoding and display order, from order counts and from the
// units that restart them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bundle/lsmash/picture_order.h"

using namespace n_pov;

// Each display list gives, for each decoding position, the slot where that picture is shown. The
// result needs pts equal to that list and dts that rise by one per picture and never pass the pts.
// In I P B B P B B the picture at position 2 is shown at slot 1, so dts starting at 0 would put
// dts 2 above pts 1. Starting one earlier makes the delay 1. In the pyramid case position 3 is
// shown at slot 1, which forces a delay of 2.
TEST(MuxPictureTimes, DecodingNeverFollowsPresentation) {
  struct t_Case {
    std::vector<std::int64_t> display;
    std::int64_t delay;
  } cases[] = {
      {{0, 1, 2, 3}, 0},
      {{0, 3, 1, 2, 6, 4, 5}, 1},        // I P B B P B B
      {{0, 4, 2, 1, 3, 8, 6, 5, 7}, 2},  // pyramid B-frames
  };
  for (const auto& c : cases) {
    n_mux::t_PictureTimes t;
    ASSERT_TRUE(n_mux::PictureTimesFromDisplayOrder(c.display, t));
    EXPECT_EQ(t.delay, c.delay);
    EXPECT_EQ(t.pts, c.display);
    for (std::size_t i = 0; i < c.display.size(); ++i) {
      EXPECT_LE(t.dts[i], t.pts[i]);
      if (i > 0) {
        EXPECT_EQ(t.dts[i], t.dts[i - 1] + 1);
      }
    }
  }
  n_mux::t_PictureTimes t;
  // Refused: a repeated slot, a gap where slot 2 never appears, and a negative slot.
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({0, 0, 1}, t));
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({0, 3, 1}, t));
  EXPECT_FALSE(n_mux::PictureTimesFromDisplayOrder({-1, 0}, t));
}

// Counts are ranked within each period that an IDR picture opens, and the periods follow each
// other in decoding order. In "two IDR periods" the counts 0, 4, 2 rank as 0, 2, 1, and the next
// period's 0, 2 go on at 3 and 4. In the leading-pictures case the counts -4 and -2 come after the
// first period but before their own IDR, giving 0, 1, 4, 2, 3.
TEST(MuxPictureTimes, DisplayOrderFromOrderCounts) {
  using t_Count = n_mux::t_PictureCount;
  struct t_Case {
    const char* name;
    std::vector<t_Count> counts;
    std::vector<std::int64_t> display;
  } cases[] = {
      {"I P B B", {{0, true}, {6, false}, {2, false}, {4, false}}, {0, 3, 1, 2}},
      {"two IDR periods",
       {{0, true}, {4, false}, {2, false}, {0, true}, {2, false}},
       {0, 2, 1, 3, 4}},
      {"open GOP: counts run on", {{0, true}, {8, false}, {12, false}, {10, false}}, {0, 1, 3, 2}},
      {"leading pictures of an IDR",
       {{0, true}, {2, false}, {0, true}, {-4, false}, {-2, false}},
       {0, 1, 4, 2, 3}},
      {"IDR pictures only", {{0, true}, {0, true}, {0, true}}, {0, 1, 2}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> display;
    ASSERT_TRUE(n_mux::DisplayOrderFromCounts(c.counts, display)) << c.name;
    EXPECT_EQ(display, c.display) << c.name;
  }
  std::vector<std::int64_t> display;
  EXPECT_FALSE(n_mux::DisplayOrderFromCounts({{0, true}, {2, false}, {2, false}}, display))
      << "two pictures of one period at the same count";
}

// Units are byte streams split by three- or four-byte start codes. For H.264 the unit type is the
// low five bits of the byte after a start code, so 0x65 is type 5 (IDR). For HEVC it is bits 1 to
// 6 of that byte, so 0x26 is 19, 0x28 is 20 and 0x20 is 16, while 0x2A (21, CRA) leaves the count
// running. A start code with nothing after it restarts nothing.
TEST(MuxPictureTimes, OrderCountRestartsOnlyAtIdrAndBlaPictures) {
  struct t_Case {
    std::vector<std::uint8_t> unit;
    bool hevc, restarts;
  } cases[] = {
      {{0, 0, 0, 1, 0x67, 0x42, 0, 0, 1, 0x68, 0xCE, 0, 0, 1, 0x65, 0x88},
       false,
       true},                                                       // SPS PPS IDR
      {{0, 0, 1, 0x41, 0x9A, 0x05}, false, false},                  // non-IDR slice
      {{0, 0, 1, 0x06, 0x05, 0, 0, 1, 0x01, 0x9E}, false, false},   // SEI, B slice
      {{0, 0, 0, 1, 0x40, 0x01, 0, 0, 1, 0x26, 0x01}, true, true},  // VPS, IDR_W_RADL
      {{0, 0, 1, 0x28, 0x01}, true, true},                          // IDR_N_LP
      {{0, 0, 1, 0x20, 0x01}, true, true},                          // BLA_W_LP
      {{0, 0, 1, 0x2A, 0x01}, true, false},                         // CRA
      {{0, 0, 1, 0x02, 0x01}, true, false},                         // TRAIL_R
      {{0, 0, 1}, false, false},                                    // cut short
  };
  for (const auto& c : cases) {
    EXPECT_EQ(n_mux::RestartsOrderCount(c.unit.data(), c.unit.size(), c.hevc), c.restarts)
        << static_cast<int>(c.unit.size()) << " bytes, hevc " << c.hevc;
  }
}
