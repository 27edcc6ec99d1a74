/*
 * Checks DropEffectFor against a table of accepted flags and offered effects. The reply is the
 * copy bit alone, given only when the drop is accepted and copy was offered, so a move is never
 * reported.
 */
#include "ui/source_intake.h"

#include <gtest/gtest.h>

namespace n_pov {
namespace {

TEST(SourceIntake, DropsReportCopyNeverMove) {
  struct t_DropCase {
    bool accepted;
    std::uint32_t offered;  // DROPEFFECT_COPY 1, MOVE 2, LINK 4
    std::uint32_t reported;
  };
  const t_DropCase cases[] = {
      {true, 1 | 2 | 4, 1},  {true, 1 | 2, 1}, {true, 1, 1},  {true, 2, 0}, {true, 2 | 4, 0},
      {false, 1 | 2 | 4, 0}, {false, 2, 0},    {false, 1, 0}, {true, 0, 0},
  };
  for (const t_DropCase& c : cases) {
    EXPECT_EQ(DropEffectFor(c.accepted, c.offered), c.reported) << c.accepted << " " << c.offered;
  }
}

}  // namespace
}  // namespace n_pov
