#include "ui/after_queue.h"

#include <gtest/gtest.h>

#include "resources/resource_ids.h"

namespace n_pov {
namespace {

TEST(AfterQueue, OneActionPerRadioButton) {
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_NOTHING), AfterQueueAction::kNothing);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SOUND), AfterQueueAction::kPlaySound);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SLEEP), AfterQueueAction::kSleep);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_LOGOFF), AfterQueueAction::kLogOff);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_SHUTDOWN), AfterQueueAction::kShutDown);
  EXPECT_EQ(AfterQueueActionFor(IDC_AFTER_GROUP), std::nullopt);
  EXPECT_EQ(AfterQueueActionFor(IDC_LOGGING), std::nullopt);
}

}  // namespace
}  // namespace n_pov
