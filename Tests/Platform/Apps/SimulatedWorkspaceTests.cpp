/*
 * Builds a simulated desktop from JSON and checks that the workspace and its application handles
 * follow the model behind them. A handle fetched once keeps reporting current state, so the steps
 * build on each other: unhiding and activating A makes it frontmost, and ending B shortens the
 * running list. The model also logs the actions taken, which the last check reads.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"

using namespace platform;
using platformtest::Desk;

TEST(SimulatedWorkspace, RunningApplicationsFollowTheDesktop) {
  auto desk = Desk::fromJson(R"({"apps": [
      {"pid": 1, "name": "A", "bundleIdentifier": "com.example.a", "hidden": true},
      {"pid": 2, "name": "B", "bundleIdentifier": "com.example.b", "refusesTerminate": true},
      {"pid": 3, "name": "C", "bundleIdentifier": "com.example.a", "activationPolicy": "prohibited"}]})");
  auto& workspace = *desk.sys.workspace;
  EXPECT_FALSE(workspace.application(9));
  const auto a = workspace.application(1);
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->isHidden());
  EXPECT_EQ(workspace.applications("com.example.a").size(), 2u);
  EXPECT_EQ(workspace.application(3)->activationPolicy(), ActivationPolicy::prohibited);
  // No application in the JSON is marked active, so there is no frontmost one until A is
  // activated.
  EXPECT_FALSE(workspace.frontmostApplication());

  EXPECT_TRUE(a->unhide());
  EXPECT_TRUE(a->activate());
  EXPECT_FALSE(a->isHidden());
  EXPECT_TRUE(a->isActive());
  EXPECT_EQ(workspace.frontmostApplication()->pid(), 1);

  const auto b = workspace.application(2);
  // B is set up to refuse a polite request, which leaves it running; the forced one ends it
  // regardless.
  EXPECT_FALSE(b->terminate());
  EXPECT_FALSE(b->isTerminated());
  EXPECT_TRUE(b->forceTerminate());
  EXPECT_TRUE(b->isTerminated());
  EXPECT_FALSE(b->activate());  // a terminated app refuses everything
  // A and C remain. C counts as running although its activation policy is prohibited.
  EXPECT_EQ(workspace.runningApplications().size(), 2u);
  // The refused activate call came after the forced termination, yet the latter is still the last
  // record, so a call on a terminated application leaves no entry.
  EXPECT_EQ(desk.model->actions().back(), (simulation::ActionRecord{2, "forceTerminate", "B"}));
}
