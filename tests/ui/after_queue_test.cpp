/*
 * Checks that AfterQueueActionFor maps each of the five after-queue radio button ids to its own
 * action, and gives no value for IDC_AFTER_GROUP or IDC_LOGGING.
 */
#include "ui/after_queue.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(AfterQueue, OneActionPerRadioButton) {
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_NOTHING), t_AfterQueueAction::kNothing);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SOUND), t_AfterQueueAction::kPlaySound);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SLEEP), t_AfterQueueAction::kSleep);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_LOGOFF), t_AfterQueueAction::kLogOff);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SHUTDOWN), t_AfterQueueAction::kShutDown);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_GROUP), std::nullopt);
  EXPECT_EQ(AfterQueueActionFor(IDC_LOGGING), std::nullopt);
}

}  // namespace
}  // namespace n_pov
