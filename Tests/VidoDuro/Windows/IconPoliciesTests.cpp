/*
 * Tests three pieces of logic behind clicks and scrolls on an app's icon. ClickPolicy picks an
 * action from the state of the app, ScrollStepper turns scroll samples into steps of -1, 0 or 1,
 * and WindowCycle picks the next window of a walk. ClickPolicy answers from its arguments alone,
 * while the other two carry state from call to call, so the order and the times of their inputs
 * matter. The table cases therefore start with a fresh object each.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Windows/ClickPolicy.hpp"
#include "VidoDuro/Windows/ScrollStepper.hpp"
#include "VidoDuro/Windows/WindowCycle.hpp"

namespace vidoduro {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// ---- ClickPolicy

TEST(ClickPolicy, Resolve) {
  using A = ActiveAppClickAction;
  using R = AppClickResolution;
  struct Case {
    const char* name;
    A action;
    bool running, active, hidden, control;
    // The number of open windows, where nullopt means unknown. An unknown or negative count leads
    // to neither minimizing nor cycling.
    std::optional<std::int64_t> open;
    // For hide, only a known false turns the click into activate; with nullopt the app is still
    // hidden.
    std::optional<bool> onScreen;
    R expected;
  };
  // Activate is the answer whenever a condition fails. The other actions need an app that is
  // running, active and not hidden. Minimize also needs control and at least one window, and cycle
  // needs control and at least two, so a count of 1 gives minimizeAll for the one and activate for
  // the other. Hide works without control, as the second row shows.
  const Case cases[] = {
      {"hide, on-screen unknown", A::hide, true, true, false, true, 1, std::nullopt, R::hide},
      {"hide, on screen", A::hide, true, true, false, false, std::nullopt, true, R::hide},
      {"hide, nothing on screen", A::hide, true, true, false, true, 3, false, R::activate},
      {"activate", A::activate, true, true, false, true, 5, true, R::activate},
      {"minimize, one window", A::minimize, true, true, false, true, 1, true, R::minimizeAll},
      {"minimize, no window", A::minimize, true, true, false, true, 0, true, R::activate},
      {"minimize, count unknown", A::minimize, true, true, false, true, std::nullopt, true,
       R::activate},
      {"minimize, no control", A::minimize, true, true, false, false, 4, true, R::activate},
      {"minimize, negative count", A::minimize, true, true, false, true, -3, true, R::activate},
      {"cycle, two windows", A::cycleWindows, true, true, false, true, 2, true, R::cycle},
      {"cycle, one window", A::cycleWindows, true, true, false, true, 1, true, R::activate},
      {"cycle, count unknown", A::cycleWindows, true, true, false, true, std::nullopt, true,
       R::activate},
      {"cycle, no control", A::cycleWindows, true, true, false, false, 2, true, R::activate},
      {"cycle, negative count", A::cycleWindows, true, true, false, true, std::int64_t{-2}, true,
       R::activate},
      {"not running", A::hide, false, true, false, true, 2, true, R::activate},
      {"not active", A::cycleWindows, true, false, false, true, 2, true, R::activate},
      {"hidden", A::minimize, true, true, true, true, 2, true, R::activate},
      {"hidden, hide", A::hide, true, true, true, true, 2, true, R::activate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClickPolicy::resolve(c.action, c.running, c.active, c.hidden, c.control, c.open,
                                   c.onScreen),
              c.expected);
  }
}

TEST(ClickPolicy, SandboxNarrowsWhatNeedsWindowControl) {
  using A = ActiveAppClickAction;
  using S = IconScrollAction;
  struct ClickCase {
    A chosen, sandboxed;
  };
  // The two actions that resolve allows only with control become activate when the second argument
  // is true; with false every choice passes through unchanged.
  for (const ClickCase c :
       {ClickCase{A::activate, A::activate}, ClickCase{A::hide, A::hide},
        ClickCase{A::minimize, A::activate}, ClickCase{A::cycleWindows, A::activate}}) {
    SCOPED_TRACE(std::string(caseName(c.chosen)));
    EXPECT_EQ(ClickPolicy::effective(c.chosen, true), c.sandboxed);
    EXPECT_EQ(ClickPolicy::effective(c.chosen, false), c.chosen);
  }
  struct ScrollCase {
    S chosen, sandboxed;
  };
  // Scrolling falls back to none, not to activate: without window control a scroll that would
  // cycle does nothing.
  for (const ScrollCase c : {ScrollCase{S::none, S::none}, ScrollCase{S::cycleWindows, S::none},
                             ScrollCase{S::showHide, S::showHide}}) {
    SCOPED_TRACE(std::string(caseName(c.chosen)));
    EXPECT_EQ(ClickPolicy::effective(c.chosen, true), c.sandboxed);
    EXPECT_EQ(ClickPolicy::effective(c.chosen, false), c.chosen);
  }
}

// ---- ScrollStepper

// Times are multiples of 1/128 s (0.0078125), exact in binary, so the interval comparisons are
// decided by the rules and not by rounding.
constexpr double tick = 0.0078125;

// A precise sample, whose distance is gathered until it reaches 40 points. The remaining flags
// keep their defaults unless a test changes them.
ScrollSample trackpad(double dy, double time) {
  ScrollSample s;
  s.deltaY = dy;
  s.precise = true;
  s.time = time;
  return s;
}

// A sample without the precise flag steps at once instead of gathering, and its size does not
// matter: 3 notches in one sample still give one step.
ScrollSample wheel(double dy, double time) {
  ScrollSample s;
  s.deltaY = dy;
  s.time = time;
  return s;
}

// Feeds `samples` to a fresh stepper and answers the step of each.
std::vector<int> run(const std::vector<ScrollSample>& samples, ScrollStepper stepper = {}) {
  std::vector<int> steps;
  for (const ScrollSample& s : samples) steps.push_back(stepper.feed(s));
  return steps;
}

TEST(ScrollStepper, TrackpadGathersHoldsAndSteps) {
  // +15 points every tick: 45 points on the third sample steps; then 15, 30, 45 -> held at 40 until
  // 0.12 s have passed since the step, which the 16th tick after it is the first to reach.
  std::vector<ScrollSample> samples;
  // The samples are 1/128 s apart, so 15 ticks after the first step are 0.1171875 s, still under
  // 0.12, and 16 ticks are 0.125 s. The second step therefore falls on index 18.
  for (int i = 0; i < 3 + 16; ++i) samples.push_back(trackpad(15, 1 + i * tick));
  const std::vector<int> steps = run(samples);
  std::vector<int> expected(samples.size(), 0);
  expected[2] = 1;
  expected[2 + 16] = 1;
  EXPECT_EQ(steps, expected);
}

TEST(ScrollStepper, HeldDistanceStaysOneStep) {
  // Far more than one step gathered inside the interval still gives one step once it passes, and
  // the step after that needs a full 40 points again.
  ScrollStepper stepper;
  EXPECT_EQ(stepper.feed(trackpad(50, 1)), 1);
  // While the interval runs, the gathered distance is held at 40, so these 1000 points do not
  // queue up further steps.
  EXPECT_EQ(stepper.feed(trackpad(500, 1 + tick)), 0);
  EXPECT_EQ(stepper.feed(trackpad(500, 1 + 2 * tick)), 0);
  EXPECT_EQ(stepper.feed(trackpad(1, 1.125)), 1);  // 41 held+gathered, 0.125 s after the step
  // The step before used up all 41 points. Had the one point over been kept, 1 + 39 would step
  // here, since 0.125 s have passed and the interval no longer holds anything back.
  EXPECT_EQ(stepper.feed(trackpad(39, 1.25)), 0);
  EXPECT_EQ(stepper.feed(trackpad(1, 1.25 + tick)), 1);
}

TEST(ScrollStepper, Sequences) {
  struct Case {
    const char* name;
    std::vector<ScrollSample> samples;
    std::vector<int> steps;
  };
  // Changes a copy of the sample and returns it, so a flag can be set right inside the table.
  auto with = [](ScrollSample s, auto change) {
    change(s);
    return s;
  };
  // 41 is just more than a vertical 40, which blocks the step, and equal to a vertical 41, which
  // lets it through.
  const auto horizontal = [](ScrollSample& s) { s.deltaX = 41; };
  // Momentum samples are left out of the sum as well: 30, then 60 with momentum, then 9 makes 39
  // and no step.
  const auto momentum = [](ScrollSample& s) { s.momentum = true; };
  // The sign is turned for both kinds of sample, so 45 points give -1 and a wheel notch of -1
  // gives 1.
  const auto inverted = [](ScrollSample& s) { s.inverted = true; };
  // The old distance goes before the sample is added: 39 followed by a beginning 39 leaves 39, not
  // 78.
  const auto began = [](ScrollSample& s) { s.began = true; };
  // The distance is cleared after the sample has been counted. So 30 + 10 steps on the closing
  // sample, while a closing 39 leaves nothing for the next gesture.
  const auto ended = [](ScrollSample& s) { s.ended = true; };
  // In the reversal case the -5 discards the 30, then -5 - 34 = -39 falls short and the last -1
  // completes -40. In the wheel case the notch at 0.0625 comes too early, the one at 0.12 is
  // exactly on the interval and steps, and the one at 0.125 is only 0.005 s after that step. The
  // notches at 0.25 and 0.375 each come at least 0.12 s after the step before them.
  const Case cases[] = {
      {"a reversal drops what was gathered",
       {trackpad(30, 1), trackpad(-5, 1 + tick), trackpad(-34, 1 + 2 * tick),
        trackpad(-1, 1 + 3 * tick)},
       {0, 0, 0, -1}},
      {"negative distance steps -1", {trackpad(-40, 1)}, {-1}},
      {"exactly 40 points step", {trackpad(20, 1), trackpad(20, 1 + tick)}, {0, 1}},
      {"inverted precise", {with(trackpad(45, 1), inverted)}, {-1}},
      {"inverted wheel", {with(wheel(-1, 1), inverted)}, {1}},
      {"mostly horizontal never steps",
       {with(trackpad(40, 1), horizontal), with(trackpad(40, 1 + tick), horizontal),
        with(wheel(40, 2), horizontal)},
       {0, 0, 0}},
      {"equal horizontal and vertical steps", {with(trackpad(41, 1), horizontal)}, {1}},
      {"momentum never steps",
       {with(trackpad(60, 1), momentum), with(trackpad(60, 1 + tick), momentum),
        with(wheel(3, 2), momentum)},
       {0, 0, 0}},
      {"momentum does not gather",
       {trackpad(30, 1), with(trackpad(60, 1 + tick), momentum), trackpad(9, 1 + 2 * tick)},
       {0, 0, 0}},
      {"zero samples never step",
       {trackpad(0, 1), wheel(0, 2), with(wheel(0, 3), horizontal)},
       {0, 0, 0}},
      {"non-finite deltas never step",
       {trackpad(inf, 1), trackpad(nan, 2),
        with(trackpad(40, 3), [](ScrollSample& s) { s.deltaX = nan; }), wheel(-inf, 4)},
       {0, 0, 0, 0}},
      {"a new gesture starts from zero",
       {trackpad(39, 1), with(trackpad(39, 1 + tick), began)},
       {0, 0}},
      {"the end of a gesture forgets the distance",
       {with(trackpad(39, 1), ended), trackpad(39, 1 + tick)},
       {0, 0}},
      {"a step on the last sample still counts",
       {trackpad(30, 1), with(trackpad(10, 1 + tick), ended)},
       {0, 1}},
      {"0.5 s between samples keeps the distance", {trackpad(30, 1), trackpad(10, 1.5)}, {0, 1}},
      {"more than 0.5 s forgets it", {trackpad(30, 1), trackpad(10, 1.5 + tick)}, {0, 0}},
      {"wheel steps per notch at most every 0.12 s",
       {wheel(1, 0), wheel(1, 0.0625), wheel(-1, 0.12), wheel(1, 0.125), wheel(3, 0.25),
        wheel(1, 0.375)},
       {1, 0, -1, 0, 1, 1}},
      {"wheel ignores the precise distance",
       {trackpad(39, 1), wheel(1, 1 + tick), trackpad(1, 1 + 2 * tick)},
       {0, 1, 0}},
      {"non-finite time changes nothing",
       {trackpad(30, 1), trackpad(30, nan), trackpad(30, inf), trackpad(10, 1 + tick)},
       {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // run makes a new stepper when none is passed, so no distance or step time carries over from
    // one case to the next.
    EXPECT_EQ(run(c.samples), c.steps);
  }
}

TEST(ScrollStepper, ResetForgetsDistanceButNotTheInterval) {
  ScrollStepper stepper;
  EXPECT_EQ(stepper.feed(trackpad(40, 1)), 1);
  EXPECT_EQ(stepper.feed(trackpad(39, 1 + tick)), 0);
  // Only the gathered 39 points go; the time of the step at 1 stays. The distance is back at 40
  // three ticks after it, about 0.023 s, and has to wait until 1.125.
  stepper.reset();
  EXPECT_EQ(stepper.feed(trackpad(39, 1 + 2 * tick)), 0);  // 39, not 78
  EXPECT_EQ(stepper.feed(trackpad(1, 1 + 3 * tick)), 0);   // 40, but inside the interval: held
  EXPECT_EQ(stepper.feed(trackpad(0.5, 1.125)), 1);
}

// ---- WindowCycle

using Cycle = WindowCycle<std::string>;
const std::vector<std::string> abc{"A", "B", "C"};

TEST(WindowCycle, Sessions) {
  struct Step {
    // Only the sign counts: above zero goes forward, while zero and below go back by one window,
    // so -7 moves no further than 0 does.
    std::int64_t direction;
    std::vector<std::string> windows;
    // The starting point of a new session only. Within a session the walk goes on from the last
    // answer, even when the focus given is still the old window.
    std::optional<std::string> focused;
    // A session lasts while no more than 1.5 s pass between steps. After A to B at 10, a step at
    // 11.5 goes on to C, but one at 11.5078125 starts from the focus A again and gives B.
    double now;
    std::optional<std::string> expected;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  // The cases with a changed list tell the old order from the new one. After A to B, the same
  // windows listed as C, B, A still lead to C, because the session keeps its order. After an empty
  // list has ended the session, that same list leads from B to A. A repeated entry counts as a
  // change too: with A, B, C, C the walk starts from A again and gives B instead of C.
  const Case cases[] = {
      {"forward wraps, a late step starts again from the focus",
       {{1, abc, "B", 10, "C"},
        {1, abc, "C", 10.5, "A"},
        {1, abc, "A", 11, "B"},
        {1, abc, "B", 13, "C"}}},
      {"direction 0 goes back",
       {{0, abc, "B", 10, "A"}, {0, abc, "A", 10.25, "C"}, {-7, abc, "C", 10.5, "B"}}},
      {"no focus starts at the first window",
       {{1, abc, std::nullopt, 10, "B"}, {-1, abc, std::nullopt, 20, "C"}}},
      {"an unlisted focus starts at the first window", {{1, abc, "Z", 10, "B"}}},
      {"1.5 s after the last step continues", {{1, abc, "A", 10, "B"}, {1, abc, "A", 11.5, "C"}}},
      {"more than 1.5 s starts anew", {{1, abc, "A", 10, "B"}, {1, abc, "A", 11.5078125, "B"}}},
      {"a session keeps its own order",
       {{1, abc, "A", 10, "B"},
        {1, {"C", "B", "A"}, "B", 10.25, "C"},
        {1, {"B", "A", "C"}, "C", 10.5, "A"}}},
      {"a window set change starts anew",
       {{1, abc, "A", 10, "B"},
        {1, {"A", "B", "D"}, "B", 10.25, "D"},
        {1, {"A", "B", "D"}, "D", 10.5, "A"}}},
      {"a count change starts anew",
       {{1, abc, "A", 10, "B"}, {1, {"A", "B", "C", "C"}, "A", 10.25, "B"}}},
      {"one window", {{1, {"A"}, "A", 10, "A"}, {0, {"A"}, "A", 10.25, "A"}}},
      {"no windows ends the session",
       {{1, abc, "A", 10, "B"},
        {1, {}, std::nullopt, 10.25, std::nullopt},
        {1, {"C", "B", "A"}, "B", 10.5, "A"}}},
      {"a non-finite time changes nothing",
       {{1, abc, "A", 10, "B"},
        {1, abc, "A", nan, std::nullopt},
        {1, abc, "A", inf, std::nullopt},
        {1, abc, "A", 10.25, "C"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One object for all steps of a case, since each answer depends on the steps before it.
    Cycle cycle;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE("step " + std::to_string(i));
      const Step& s = c.steps[i];
      EXPECT_EQ(cycle.step(s.direction, s.windows, s.focused, s.now), s.expected);
    }
  }
}

TEST(WindowCycle, VisitsEveryWindowOnceWhileTheAppReorders) {
  // The app brings each stepped-to window to the front of its list; the session's own order keeps
  // the walk going round instead of bouncing between the two front windows.
  Cycle cycle;
  std::vector<std::string> windows{"A", "B", "C", "D"};
  std::vector<std::string> visited;
  for (int i = 0; i < 4; ++i) {
    // The focus passed in is the window moved to the front in the round before. After the first
    // step the list is B, A, C, D, and following it would lead from B straight back to A. The
    // steps are 0.25 s apart, so the session does not run out.
    const auto next = cycle.step(1, windows, windows.front(), 10 + i * 0.25);
    ASSERT_TRUE(next);
    visited.push_back(*next);
    std::erase(windows, *next);
    windows.insert(windows.begin(), *next);
  }
  // The walk starts from the focus A, so A itself comes last, when the order wraps after D.
  EXPECT_EQ(visited, (std::vector<std::string>{"B", "C", "D", "A"}));
}

}  // namespace
}  // namespace vidoduro
