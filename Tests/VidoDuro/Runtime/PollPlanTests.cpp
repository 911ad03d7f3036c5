/*
 * Checks which polls run, and how often, under given conditions. The cadence tests go through
 * `plan`, which starts from default conditions, lets the test change some and asks `cadences` for
 * the whole map at one moment. Time is an argument, so the burst test asks again with a later
 * `now` instead of waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <ostream>

#include "VidoDuro/Runtime/PollPlan.hpp"

namespace vidoduro::PollPlan {

// GoogleTest finds PrintTo by argument-dependent lookup, so it stands in the named namespace with
// Cadence; in the unnamed one below it would not be found, and a failed check would not show the
// cadence in this form.
void PrintTo(const Cadence& cadence, std::ostream* os) {
  if (const auto* b = std::get_if<Cadence::Burst>(&cadence.value))
    *os << "burst(" << b->interval << ", " << b->until << ")";
  else if (const auto* s = std::get_if<Cadence::Steady>(&cadence.value))
    *os << "steady(" << s->interval << ", " << s->tolerance << ")";
  else
    *os << "off";
}

namespace {

using Set = std::function<void(Conditions&)>;

// Every poll's cadence for the conditions `set` makes from the defaults.
std::map<Poll, Cadence> plan(const Set& set, double now = 0) {
  Conditions c;
  set(c);
  return cadences(c, now);
}

TEST(PollPlanCadences, EachConditionRunsOnlyItsPolls) {
  struct Case {
    const char* name;
    Set set;
    std::map<Poll, Cadence> running;
  };
  // Some wishes need more than themselves: badges and overlap run only with a dock on screen, and
  // trash only when it is readable, while window presence and the avoider fallback need no dock.
  const Case table[] = {
      {"defaults", [](Conditions&) {}, {}},
      {"backups",
       [](Conditions& c) { c.configurationBackupsWanted = true; },
       {{Poll::configurationBackups, Cadence::steady(3600, 360)}}},
      {"full screen",
       [](Conditions& c) { c.anyDockSuppressedByFullScreen = true; },
       {{Poll::environment, Cadence::steady(5, 1)}}},
      {"macOS Dock",
       [](Conditions& c) { c.anyDockSuppressedBySystemDock = true; },
       {{Poll::systemDock, Cadence::steady(2, 0.5)}}},
      {"dock on screen",
       [](Conditions& c) { c.anyDockOnScreen = true; },
       {{Poll::environment, Cadence::steady(5, 1)}, {Poll::systemDock, Cadence::steady(2, 0.5)}}},
      {"badges and overlap without a dock",
       [](Conditions& c) { c.badgesWanted = c.windowOverlapWanted = true; },
       {}},
      {"badges and overlap with a dock",
       [](Conditions& c) { c.anyDockOnScreen = c.badgesWanted = c.windowOverlapWanted = true; },
       {{Poll::environment, Cadence::steady(5, 1)},
        {Poll::systemDock, Cadence::steady(2, 0.5)},
        {Poll::badges, Cadence::steady(2, 0.5)},
        {Poll::windowOverlap, Cadence::steady(1, 0.2)}}},
      {"presence and fallback without a dock",
       [](Conditions& c) { c.windowPresenceWanted = c.avoiderFallbackWanted = true; },
       {{Poll::windowPresence, Cadence::steady(2, 0.2)},
        {Poll::avoiderFallback, Cadence::steady(2, 0.5)}}},
      {"trash tile, trash unreadable", [](Conditions& c) { c.anyTrashTileOnScreen = true; }, {}},
      {"trash tile, trash readable",
       [](Conditions& c) { c.anyTrashTileOnScreen = c.trashAvailable = true; },
       {{Poll::trash, Cadence::steady(5, 1)}}},
      {"hovered",
       [](Conditions& c) { c.anyDockHovered = true; },
       {{Poll::hoverReconcile, Cadence::steady(0.25, 0.05)}}},
  };
  for (const Case& row : table) {
    SCOPED_TRACE(row.name);
    const auto out = plan(row.set);
    // The map has an entry for each of the nine polls, idle ones too, so a poll missing from a
    // row's `running` is checked to be off and not skipped.
    ASSERT_EQ(out.size(), 9u);
    for (const auto& [poll, cadence] : out) {
      SCOPED_TRACE(caseName(poll));
      const auto expected = row.running.find(poll);
      EXPECT_EQ(cadence, expected == row.running.end() ? Cadence::off() : expected->second);
    }
  }
}

TEST(PollPlanCadences, AsleepOrInactiveSessionStopsEverything) {
  for (const bool awake : {false, true}) {
    const auto out = plan([&](Conditions& c) {
      // Filled by position, so it follows the order in which Conditions declares its members.
      // `awake` and `!awake` leave exactly one of those two flags false in each round, and that
      // alone must stop the polls the other members ask for.
      c = Conditions{true,  true,  true,   true, true, true, true, true,
                     false, awake, !awake, 0.0,  true, true, true, true};
    });
    for (const auto& [poll, cadence] : out) EXPECT_EQ(cadence, Cadence::off()) << caseName(poll);
  }
}

// A push that began at 100.0 is polled each 0.15 s for three seconds. The end is not part of the
// burst: at 103.0 the steady cadence is back, while the nearest double below 103.0 still gives the
// burst.
TEST(PollPlanCadences, PushingBurstEndsExactlyAtItsEnd) {
  const Set pushing = [](Conditions& c) {
    c.anyDockOnScreen = c.avoidSystemDock = true;
    c.pointerPushingAtEdgeSince = 100.0;
  };
  EXPECT_EQ(plan(pushing, 100.0)[Poll::systemDock], Cadence::burst(0.15, 103.0));
  EXPECT_EQ(plan(pushing, 102.9)[Poll::systemDock], Cadence::burst(0.15, 103.0));
  EXPECT_EQ(plan(pushing, 103.0)[Poll::systemDock], Cadence::steady(2, 0.5));
  const auto burst = std::get<Cadence::Burst>(plan(pushing, 101.0)[Poll::systemDock].value);
  EXPECT_EQ(plan(pushing, burst.until)[Poll::systemDock], Cadence::steady(2, 0.5));
  EXPECT_EQ(plan(pushing, std::nextafter(burst.until, 0.0))[Poll::systemDock],
            Cadence::burst(0.15, burst.until));

  const Set hiddenByUs = [&](Conditions& c) {
    pushing(c);
    c.systemDockHiddenByUs = true;
  };
  const Set notAvoiding = [&](Conditions& c) {
    pushing(c);
    c.avoidSystemDock = false;
  };
  // The burst needs avoidance on and the system Dock not hidden by us; lacking either, the cadence
  // is steady even inside the three seconds.
  for (const double now : {99.0, 100.0, 102.9}) {
    EXPECT_EQ(plan(hiddenByUs, now)[Poll::systemDock], Cadence::steady(2, 0.5));
    EXPECT_EQ(plan(notAvoiding, now)[Poll::systemDock], Cadence::steady(2, 0.5));
  }
}

// A tenth of 0.15 is 0.015, which the floor lifts to 0.02; a tenth of 5 is 0.5.
TEST(PollPlanTolerance, TenthOfTheIntervalWithAFloor) {
  EXPECT_DOUBLE_EQ(tolerance(0.15), 0.02);
  EXPECT_DOUBLE_EQ(tolerance(0), 0.02);
  EXPECT_DOUBLE_EQ(tolerance(5), 0.5);
}

TEST(PollPlanPoll, NamesReadBack) {
  for (Poll poll : allCases<Poll>()) EXPECT_EQ(fromName<Poll>(caseName(poll)), poll);
  EXPECT_EQ(fromName<Poll>("Trash"), std::nullopt);
  EXPECT_EQ(caseName(Poll::configurationBackups), "configurationBackups");
}

}  // namespace
}  // namespace vidoduro::PollPlan
