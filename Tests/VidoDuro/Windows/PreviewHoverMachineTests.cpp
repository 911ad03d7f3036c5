/*
 * Replays scripted calls on the preview hover machine and compares the effect each call returns
 * and the state it leaves. Small builders pack a call and its expected outcome into a step, run()
 * turns the step into the real call, and describe() words a mismatch. The steps of a timeline run
 * in order on one machine, because the expected state depends on the calls before it. Time is
 * passed in as plain numbers, so the tests need no clock. Shorter tests cover the deadline and
 * visible tile per state, a changed delay, and tiles that own memory.
 */
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "VidoDuro/Windows/PreviewHoverMachine.hpp"

namespace vidoduro {
namespace {

using Machine = PreviewHoverMachine<char>;
using State = Machine::State;
using Effect = Machine::Effect;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// std::visit picks the overload for the alternative held, so a new kind of state does not compile
// until it gets an overload here.
std::string describe(const State& state) {
  struct {
    std::string operator()(const State::Pending& p) const {
      return std::string("pending(") + p.tile + ", " + std::to_string(p.deadline) + ")";
    }
    std::string operator()(const State::Showing& s) const {
      return std::string("showing(") + s.tile + ")";
    }
    std::string operator()(const State::Lingering& l) const {
      return std::string("lingering(") + l.tile + ", " + std::to_string(l.deadline) + ")";
    }
    std::string operator()(const State::Idle&) const { return "idle"; }
  } visitor;
  return std::visit(visitor, state.value);
}

// An empty optional and a hide are different answers. Whatever is not a Show is worded as hide, so
// a third kind of effect would need its own branch.
std::string describe(const std::optional<Effect>& effect) {
  if (!effect) return "none";
  if (const auto* show = std::get_if<Effect::Show>(&effect->value)) {
    return std::string("show(") + show->tile + ")";
  }
  return "hide";
}

// One call to the machine and what it must answer.
struct Step {
  enum class Call { hover, panel, tick, dismiss } call;
  // Empty means that the pointer is over no tile, which is itself a hover call and not a missing
  // argument.
  std::optional<char> tile;  // hover
  bool inside = false;       // panel
  double now = 0;
  std::optional<Effect> effect;
  State state;
};

Step hover(std::optional<char> tile, double now, State state,
           std::optional<Effect> effect = std::nullopt) {
  return {Step::Call::hover, tile, false, now, effect, state};
}
// Takes no effect, since the timelines expect none from a panel call: entering holds the preview,
// and leaving starts the lingering unless a tile is hovered.
Step panel(bool inside, double now, State state) {
  return {Step::Call::panel, std::nullopt, inside, now, std::nullopt, state};
}
Step tick(double now, State state, std::optional<Effect> effect = std::nullopt) {
  return {Step::Call::tick, std::nullopt, false, now, effect, state};
}
// A dismissal has no time of its own; the 0 is filler that run() does not pass on.
Step dismiss(State state, std::optional<Effect> effect = std::nullopt) {
  return {Step::Call::dismiss, std::nullopt, false, 0, effect, state};
}

// Each enumerator returns inside the switch, so the last return is there for a value outside the
// enum.
std::optional<Effect> run(Machine& machine, const Step& step) {
  switch (step.call) {
    case Step::Call::hover:
      return machine.hover(step.tile, step.now);
    case Step::Call::panel:
      return machine.panelHover(step.inside, step.now);
    case Step::Call::tick:
      return machine.tick(step.now);
    case Step::Call::dismiss:
      return machine.dismiss();
  }
  return std::nullopt;
}

struct Timeline {
  std::string name;
  double delay;
  std::vector<Step> steps;
};

const State idle = State::idle();
const std::optional<char> none;

TEST(PreviewHoverMachine, Timelines) {
  // A show names its tile and a hide does not. Switching from a visible A to B is expected as the
  // single effect show(B), with no hide before it.
  const Effect showA = Effect::show('A'), showB = Effect::show('B'), hide = Effect::hide();
  // Sums such as 10.4 + 0.5 are written out because states are compared exactly, and the rounded
  // sum need not equal the literal 10.9. The two timelines on the edge of the warm window begin at
  // -1 so that the hide falls on 0 and the elapsed time is 0.6 itself. Dismissing over A blocks A
  // until the pointer is over no tile or another one, whereas dismissing from the panel with no
  // tile hovered blocks nothing.
  const std::vector<Timeline> timelines = {
      {"a deadline fires at now equal to it",
       0.5,
       {hover('A', 10, State::pending('A', 10.5)), tick(10.4, State::pending('A', 10.5)),
        tick(10.5, State::showing('A'), showA), tick(11, State::showing('A'))}},
      {"a late tick still fires",
       0.5,
       {hover('A', 10, State::pending('A', 10.5)), tick(12, State::showing('A'), showA)}},
      {"delay 0 shows at once", 0, {hover('A', 3, State::showing('A'), showA)}},
      {"a negative delay shows at once", -1, {hover('A', 3, State::showing('A'), showA)}},
      {"a delay that is not a number shows at once",
       nan,
       {hover('A', 3, State::showing('A'), showA)}},
      {"pending keeps its deadline for the same tile and restarts for another",
       0.5,
       {hover('A', 10, State::pending('A', 10.5)), hover('A', 10.3, State::pending('A', 10.5)),
        hover('B', 10.4, State::pending('B', 10.4 + 0.5)),
        tick(10.5, State::pending('B', 10.4 + 0.5)), hover(none, 10.6, idle), tick(11, idle)}},
      {"showing switches straight to another tile",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        hover('A', 0.7, State::showing('A')), hover('B', 1, State::showing('B'), showB)}},
      {"leaving lingers, the panel holds it, leaving the panel lingers again from then",
       0,
       {hover('A', 2, State::showing('A'), showA), hover(none, 2, State::lingering('A', 2 + 0.3)),
        hover(none, 2.1, State::lingering('A', 2 + 0.3)), panel(true, 2.1, State::showing('A')),
        panel(false, 2.25, State::lingering('A', 2.25 + 0.3)),
        tick(2.5, State::lingering('A', 2.25 + 0.3)), tick(2.25 + 0.3, idle, hide), tick(3, idle)}},
      {"leaving the tile for the panel keeps the preview",
       0,
       {hover('A', 1, State::showing('A'), showA), panel(true, 1.1, State::showing('A')),
        hover(none, 1.2, State::showing('A')),
        panel(false, 1.5, State::lingering('A', 1.5 + 0.3))}},
      {"leaving the panel onto a tile keeps the preview",
       0,
       {hover('A', 1, State::showing('A'), showA), panel(true, 1.1, State::showing('A')),
        hover('A', 1.2, State::showing('A')), panel(false, 1.3, State::showing('A'))}},
      {"a lingering preview comes back for its tile and switches for another",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        hover(none, 1, State::lingering('A', 1 + 0.3)), hover('A', 1.1, State::showing('A')),
        hover(none, 1.2, State::lingering('A', 1.2 + 0.3)),
        hover('B', 1.3, State::showing('B'), showB)}},
      {"the warm window of 0.6 s is inclusive",
       0.5,
       {hover('A', -1, State::pending('A', -0.5)), tick(-0.5, State::showing('A'), showA),
        hover(none, -0.3, State::lingering('A', 0)), tick(-0.01, State::lingering('A', 0)),
        tick(0, idle, hide), hover('B', 0.6, State::showing('B'), showB)}},
      {"past the warm window the hover waits",
       0.5,
       {hover('A', -1, State::pending('A', -0.5)), tick(-0.5, State::showing('A'), showA),
        hover(none, -0.3, State::lingering('A', 0)), tick(0, idle, hide),
        hover('B', 0.61, State::pending('B', 0.61 + 0.5))}},
      {"the warm window counts from the tick that hid, not from the deadline",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        hover(none, 0.5, State::lingering('A', 0.5 + 0.3)), tick(5, idle, hide),
        hover('A', 5.5, State::showing('A'), showA)}},
      {"a pending hover given up opens no warm window",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), hover(none, 0.1, idle),
        hover('A', 0.2, State::pending('A', 0.2 + 0.5))}},
      {"a dismissal opens no warm window",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        dismiss(idle, hide), hover('B', 0.6, State::pending('B', 0.6 + 0.5))}},
      {"a dismissed tile stays suppressed until none is hovered",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        dismiss(idle, hide), hover('A', 1, idle), tick(2, idle), hover(none, 3, idle),
        hover('A', 4, State::pending('A', 4.5))}},
      {"a dismissed tile stays suppressed until another tile is hovered",
       0.5,
       {hover('A', 0, State::pending('A', 0.5)), tick(0.5, State::showing('A'), showA),
        dismiss(idle, hide), hover('A', 0.6, idle), hover('B', 1, State::pending('B', 1.5)),
        hover('A', 1.2, State::pending('A', 1.2 + 0.5))}},
      {"a dismissal with no tile hovered suppresses nothing",
       0,
       {hover('A', 0, State::showing('A'), showA), panel(true, 0.1, State::showing('A')),
        hover(none, 0.2, State::showing('A')), dismiss(idle, hide),
        hover('A', 0.3, State::showing('A'), showA)}},
      {"a dismissal counts the pointer out of the panel",
       0,
       {hover('A', 0, State::showing('A'), showA), panel(true, 0.1, State::showing('A')),
        dismiss(idle, hide), hover('B', 1, State::showing('B'), showB),
        hover(none, 1.5, State::lingering('B', 1.5 + 0.3))}},
      {"dismissing a lingering preview hides it",
       0,
       {hover('A', 0, State::showing('A'), showA), hover(none, 0, State::lingering('A', 0.3)),
        dismiss(idle, hide)}},
      {"dismissing in pending or idle has no effect",
       0.5,
       {dismiss(idle), hover('A', 0, State::pending('A', 0.5)), dismiss(idle), dismiss(idle)}},
      {"times that are not finite change nothing",
       0.5,
       {hover('A', nan, idle), hover('A', inf, idle), hover('A', -inf, idle),
        hover('A', 1, State::pending('A', 1.5)), tick(nan, State::pending('A', 1.5)),
        tick(inf, State::pending('A', 1.5)), hover('B', nan, State::pending('A', 1.5)),
        tick(1.5, State::showing('A'), showA), hover(none, nan, State::showing('A')),
        hover(none, 2, State::lingering('A', 2 + 0.3)),
        panel(true, inf, State::lingering('A', 2 + 0.3)), tick(2 + 0.3, idle, hide)}},
  };
  for (const Timeline& timeline : timelines) {
    SCOPED_TRACE(timeline.name);
    // A new machine for each timeline keeps a warm window, a suppressed tile or a pointer still
    // counted in the panel from reaching the next one.
    Machine machine(timeline.delay);
    for (std::size_t i = 0; i < timeline.steps.size(); ++i) {
      const Step& step = timeline.steps[i];
      SCOPED_TRACE("step " + std::to_string(i + 1));
      const std::optional<Effect> effect = run(machine, step);
      // EXPECT lets the timeline go on after a mismatch, so later failures in the same timeline
      // may only follow from the first.
      EXPECT_EQ(effect, step.effect) << describe(effect) << " instead of " << describe(step.effect);
      EXPECT_EQ(machine.state(), step.state)
          << describe(machine.state()) << " instead of " << describe(step.state);
    }
  }
}

TEST(PreviewHoverMachine, DeadlineAndVisibleTileInEveryState) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
    // Set for pending and lingering only, the two states that end by time.
    std::optional<double> nextDeadline;
    // A lingering tile still counts as visible, a pending one does not yet.
    std::optional<char> visibleTile;
  };
  const std::vector<Case> cases = {
      {"idle", {}, std::nullopt, std::nullopt},
      {"pending", {hover('A', 1, State::pending('A', 1.5))}, 1.5, std::nullopt},
      {"showing",
       {hover('A', 1, State::pending('A', 1.5)), tick(1.5, State::showing('A'), Effect::show('A'))},
       std::nullopt,
       'A'},
      {"lingering",
       {hover('A', 1, State::pending('A', 1.5)), tick(1.5, State::showing('A'), Effect::show('A')),
        hover(none, 2, State::lingering('A', 2 + 0.3))},
       2 + 0.3,
       'A'},
      {"idle after a time-out",
       {hover('A', 1, State::pending('A', 1.5)), tick(1.5, State::showing('A'), Effect::show('A')),
        hover(none, 2, State::lingering('A', 2 + 0.3)), tick(2.5, idle, Effect::hide())},
       std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine machine(0.5);
    // The steps only bring the machine into the wanted state; the effect and state they carry are
    // not compared here.
    for (const Step& step : c.steps) run(machine, step);
    EXPECT_EQ(machine.nextDeadline(), c.nextDeadline);
    EXPECT_EQ(machine.visibleTile(), c.visibleTile);
  }
}

TEST(PreviewHoverMachine, DelayChangeAppliesToTheNextDeadline) {
  Machine machine(0.5);
  EXPECT_EQ(machine.delay(), 0.5);
  machine.hover('A', 10);
  machine.setDelay(2);
  EXPECT_EQ(machine.delay(), 2);
  EXPECT_EQ(machine.nextDeadline(), 10.5);  // the running wait keeps its deadline
  // Another tile starts a new wait with the current delay: 10.25 + 2 = 12.25.
  machine.hover('B', 10.25);
  EXPECT_EQ(machine.state(), State::pending('B', 12.25));
  machine.setDelay(0);
  // Giving up the pending B opens no warm window, so the show at 11 comes from the delay of 0
  // alone.
  machine.hover(none, 10.5);
  EXPECT_EQ(machine.hover('A', 11), Effect::show('A'));
}

TEST(PreviewHoverMachine, WorksWithTilesThatOwnMemory) {
  // The tile of a replaced state must not be read after the state changed.
  PreviewHoverMachine<std::string> machine(0.5);
  // Forty characters exceed the inline buffer of the common std::string implementations, so the
  // tile lives on the heap and a stale read would touch freed memory.
  machine.hover(std::string(40, 'a'), 0);
  const auto effect = machine.tick(0.5);
  ASSERT_TRUE(effect.has_value());
  EXPECT_EQ(*effect, PreviewHoverMachine<std::string>::Effect::show(std::string(40, 'a')));
  EXPECT_EQ(machine.visibleTile(), std::string(40, 'a'));
}

}  // namespace
}  // namespace vidoduro
