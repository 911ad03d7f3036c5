/*
 * Checks how the system Dock is hidden and brought back through its preferences. Planning
 * functions compare the current state with the saved user values and return a step, actions turns
 * the step into an ordered list of writes, and carryOut performs them until one is refused. Hiding
 * takes two phases: auto-hide with a delay of 1000 first, then a time modifier of 1000. The saved
 * values must be stored before the first write and forgotten after the last, which the tests
 * follow on an in-memory Dock. JSON forms and the app activation plan close the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

namespace vidoduro {
namespace {

using namespace SystemDockPlan;
using Act = Action;

// As a delay it must not pass for the hidden value, and as a time it must not trigger a restart.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

const Animations unset{};                      // both keys not set
// The opposite of the suppressed values in both keys, so a mix-up of the two shows up in a
// comparison.
const Animations userAnimations{false, true};  // bouncing and launch animation on
const Animations suppressedNow = Animations::suppressed;

// Animations left empty mean they could not be read; the default, unset, means they were read and
// neither key exists. The plans treat these two differently.
State dock(bool autohide, std::optional<double> delay, std::optional<double> timeModifier,
           std::optional<Animations> animations = unset) {
  return State{autohide, delay, timeModifier, animations};
}

// An empty autohide or animations leaves that preference alone. An empty remember stores nothing,
// which is not the same as forget, which deletes the saved values.
Step make(std::optional<bool> autohide, DelayChange delay, DelayChange timeModifier,
          std::optional<State> remember, bool forget, bool restartDock,
          std::optional<Animations> animations) {
  return Step{autohide, delay, timeModifier, remember, forget, restartDock, animations};
}

// keep leaves a key as it is, while remove deletes it. A user who had no delay gets the key
// removed, not set to a number.
const DelayChange keep = DelayChange::keep();
const DelayChange remove = DelayChange::remove();
DelayChange set(double v) { return DelayChange::set(v); }

// ---- the state tests

TEST(SystemDockPlanHiddenByUs, OnlyAutohideOnWithExactlyTheHiddenDelay) {
  // Auto-hide must be on and the delay exactly 1000. Even the next larger double is refused,
  // because a near value may be the user's own, and the time modifier has no say.
  struct Case {
    const char* name;
    State state;
    bool hidden;
  };
  const Case cases[] = {
      {"on, 1000", dock(true, 1000, std::nullopt), true},
      {"on, 1000, any modifier", dock(true, 1000, 0.5, std::nullopt), true},
      {"on, 999.5", dock(true, 999.5, std::nullopt), false},
      {"on, just above 1000", dock(true, std::nextafter(1000.0, 2000.0), std::nullopt), false},
      {"on, no delay", dock(true, std::nullopt, 1000), false},
      {"on, NaN", dock(true, notANumber, std::nullopt), false},
      {"off, 1000", dock(false, 1000, 1000), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isHiddenByUs(c.state), c.hidden);
    // Without saved values the hide is not taken as that of this edition, even when the numbers
    // fit.
    EXPECT_FALSE(isHiddenByThisEdition(c.state, std::nullopt));
    EXPECT_EQ(isHiddenByThisEdition(c.state, dock(false, std::nullopt, std::nullopt)), c.hidden);
  }
}

// ---- the steps

struct StepCase {
  const char* name;
  State current;
  std::optional<State> saved;
  Step expected;
};

// Takes a plain function pointer, so finishHide, restartIgnoredHide and forceVisible can be passed
// directly, while step needs the two wrappers below to fix its last argument.
void expectSteps(const std::vector<StepCase>& cases,
                 Step (*plan)(const State&, const std::optional<State>&)) {
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(plan(c.current, c.saved), c.expected);
  }
}

// Fixes the wish to hidden.
Step hide(const State& current, const std::optional<State>& saved) {
  return step(current, saved, true);
}
// Fixes the wish to visible.
Step restore(const State& current, const std::optional<State>& saved) {
  return step(current, saved, false);
}

// Hiding first leaves the time modifier at the user's value; finishHide sets it to 1000 later.
// What is remembered is the current state, except that values of our own, such as a delay of 1000
// or suppressed animations, are replaced by the saved ones. Otherwise a second hide would store
// our numbers as the user's.
TEST(SystemDockPlanStep, Hide) {
  const State fresh = dock(false, std::nullopt, std::nullopt);
  // The state after both phases of a hide. With complete saved values there is nothing left to do.
  const State hiddenSuppressed = dock(true, 1000, 1000, suppressedNow);
  // Has no delay but a modifier of 0.5, so the rows show a key being dropped and a number being
  // taken over.
  const State savedUser = dock(false, std::nullopt, 0.5, userAnimations);
  // With the leftovers, current 1000 and saved 0.5 write 0.5 back and remember 0.5; without saved
  // values the modifier is removed. Auto-hide is remembered from the current state, even where the
  // saved one differs. A Dock that is already hidden gets only missing saved animations filled in,
  // or its animations suppressed again with a restart.
  expectSteps(
      {
          {"fresh Dock", fresh, std::nullopt,
           make(true, set(1000), keep, fresh, false, true, Animations::suppressed)},
          {"animations not read", dock(false, std::nullopt, std::nullopt, std::nullopt),
           std::nullopt,
           make(true, set(1000), keep, dock(false, std::nullopt, std::nullopt, std::nullopt), false,
                true, std::nullopt)},
          {"auto-hide on with 999.5", dock(true, 999.5, 0.25, userAnimations), std::nullopt,
           make(true, set(1000), keep, dock(true, 999.5, 0.25, userAnimations), false, true,
                Animations::suppressed)},
          {"animations already suppressed are written again", dock(true, 2, 1, suppressedNow),
           std::nullopt,
           make(true, set(1000), keep, dock(true, 2, 1, suppressedNow), false, true,
                Animations::suppressed)},
          // Leftovers of an earlier hide (our delay, our modifier, our animations) are not the
          // user's.
          {"leftovers with saved values", dock(false, 1000, 1000, suppressedNow), savedUser,
           make(true, set(1000), set(0.5), dock(false, std::nullopt, 0.5, userAnimations), false,
                true, Animations::suppressed)},
          {"leftovers without saved values", dock(false, 1000, 1000, suppressedNow), std::nullopt,
           make(true, set(1000), remove, dock(false, std::nullopt, std::nullopt, suppressedNow),
                false, true, Animations::suppressed)},
          {"suppressed animations, saved without animations", dock(false, 3, 0.5, suppressedNow),
           dock(true, 3, 0.5, std::nullopt),
           make(true, set(1000), keep, dock(false, 3, 0.5, suppressedNow), false, true,
                Animations::suppressed)},
          {"hidden by us, no saved values", hiddenSuppressed, std::nullopt, Step{}},
          {"hidden by us, suppressed, saved complete", hiddenSuppressed, savedUser, Step{}},
          {"hidden by us, saved lacks animations", hiddenSuppressed,
           dock(false, std::nullopt, 0.5, std::nullopt),
           make(std::nullopt, keep, keep, dock(false, std::nullopt, 0.5, suppressedNow), false,
                false, std::nullopt)},
          {"hidden by us, animations not read", dock(true, 1000, 1000, std::nullopt), savedUser,
           Step{}},
          {"hidden by us, animations switched back on", dock(true, 1000, 1000, userAnimations),
           savedUser,
           make(std::nullopt, keep, set(0.5), std::nullopt, false, true, Animations::suppressed)},
          {"hidden by us, animations on, user's modifier", dock(true, 1000, 0.7, unset),
           dock(false, std::nullopt, std::nullopt, std::nullopt),
           make(std::nullopt, keep, keep, dock(false, std::nullopt, std::nullopt, unset), false,
                true, Animations::suppressed)},
      },
      hide);
}

// Restoring writes the saved values over ours and forgets them. If the user has meanwhile turned
// auto-hide off, that choice stands and only the numbers and animations go back. Numbers that are
// not ours stay as they are on a visible Dock.
TEST(SystemDockPlanStep, Restore) {
  const State savedUser = dock(false, std::nullopt, 0.5, unset);
  // A Dock hidden without saved values is left alone, since there is nothing to restore;
  // forceVisible handles that case. On a visible Dock with the user's own numbers a restart is
  // planned only if the animations differ from the saved ones or could not be read.
  expectSteps(
      {
          {"hidden by us with saved values", dock(true, 1000, 1000, suppressedNow), savedUser,
           make(false, remove, set(0.5), std::nullopt, true, true, unset)},
          {"hidden by us, saved auto-hide on with numbers", dock(true, 1000, 1000, suppressedNow),
           dock(true, 0.2, 0.8, std::nullopt),
           make(true, set(0.2), set(0.8), std::nullopt, true, true, std::nullopt)},
          {"hidden by us without saved values", dock(true, 1000, 1000, suppressedNow), std::nullopt,
           Step{}},
          {"auto-hide off with our delay, no saved values", dock(false, 1000, 0.3), std::nullopt,
           make(std::nullopt, remove, remove, std::nullopt, true, true, std::nullopt)},
          {"auto-hide off with our delay, saved values", dock(false, 1000, 0.3),
           dock(true, 0.1, 0.9, userAnimations),
           make(std::nullopt, set(0.1), set(0.9), std::nullopt, true, true, userAnimations)},
          {"visible, our modifier left", dock(false, std::nullopt, 1000, unset), savedUser,
           make(std::nullopt, keep, set(0.5), std::nullopt, true, true, unset)},
          {"visible, same animations: no restart", dock(true, 0.5, 0.5, unset), savedUser,
           make(std::nullopt, keep, keep, std::nullopt, true, false, unset)},
          {"visible, animations differ: restart", dock(true, 0.5, 0.5, suppressedNow), savedUser,
           make(std::nullopt, keep, keep, std::nullopt, true, true, unset)},
          {"visible, animations not read: restart", dock(true, 0.5, 0.5, std::nullopt), savedUser,
           make(std::nullopt, keep, keep, std::nullopt, true, true, unset)},
          {"visible, nothing saved", dock(true, 0.5, 0.5, unset), std::nullopt, Step{}},
          {"visible, our modifier, nothing saved", dock(true, 0.5, 1000, unset), std::nullopt,
           make(std::nullopt, keep, remove, std::nullopt, false, true, std::nullopt)},
      },
      restore);
}

// The second phase needs the first to be in place, with a delay of exactly 1000, as well as saved
// values. Without saved values the user's modifier would be overwritten with no copy of it. A
// modifier already at 1000 gives an empty step, so repeating the phase is harmless to the Dock.
TEST(SystemDockPlanStep, FinishHide) {
  const State saved = dock(false, std::nullopt, 0.5);
  expectSteps(
      {
          {"first phase done", dock(true, 1000, 0.5, suppressedNow), saved,
           make(std::nullopt, keep, set(1000), std::nullopt, false, true, std::nullopt)},
          {"no modifier yet", dock(true, 1000, std::nullopt, suppressedNow), saved,
           make(std::nullopt, keep, set(1000), std::nullopt, false, true, std::nullopt)},
          {"modifier already ours", dock(true, 1000, 1000, suppressedNow), saved, Step{}},
          {"no saved values", dock(true, 1000, 0.5, suppressedNow), std::nullopt, Step{}},
          {"not hidden by us", dock(true, 999, 0.5, suppressedNow), saved, Step{}},
      },
      finishHide);
}

// Goes back to the state after the first phase: a modifier of 1000 returns to the saved 0.5 or is
// removed, a user's own stays. The restart is planned in each case, even when no preference
// changes.
TEST(SystemDockPlanStep, RestartIgnoredHide) {
  expectSteps(
      {
          {"user's modifier kept", dock(true, 1000, 0.5), dock(false, std::nullopt, 0.5),
           make(std::nullopt, keep, keep, std::nullopt, false, true, std::nullopt)},
          {"our modifier back to the saved one", dock(true, 1000, 1000),
           dock(false, std::nullopt, 0.5),
           make(std::nullopt, keep, set(0.5), std::nullopt, false, true, std::nullopt)},
          {"our modifier removed without saved values", dock(true, 1000, 1000), std::nullopt,
           make(std::nullopt, keep, remove, std::nullopt, false, true, std::nullopt)},
      },
      restartIgnoredHide);
}

// Makes the Dock visible without needing saved values. Any delay is removed, even a user's 0.25,
// but the modifier only when it is ours. Saved numbers are not written back, as the row with 1 and
// 1 shows; saved animations are. The saved values are forgotten even when nothing else changes.
TEST(SystemDockPlanStep, ForceVisible) {
  expectSteps(
      {
          {"hidden by us without saved values", dock(true, 1000, 1000, suppressedNow), std::nullopt,
           make(false, remove, remove, std::nullopt, true, true, std::nullopt)},
          {"hidden by us, saved animations", dock(true, 1000, 0.5, suppressedNow),
           dock(false, 1, 1, userAnimations),
           make(false, remove, keep, std::nullopt, true, true, userAnimations)},
          {"any delay is removed", dock(false, 0.25, std::nullopt), std::nullopt,
           make(std::nullopt, remove, keep, std::nullopt, true, true, std::nullopt)},
          {"nothing to change", dock(false, std::nullopt, 0.5, unset),
           dock(false, std::nullopt, 0.5, unset),
           make(std::nullopt, keep, keep, std::nullopt, true, false, unset)},
          {"only the animations differ", dock(false, std::nullopt, 0.5, suppressedNow),
           dock(false, std::nullopt, 0.5, unset),
           make(std::nullopt, keep, keep, std::nullopt, true, true, unset)},
      },
      forceVisible);
}

TEST(SystemDockPlanRestartIgnoredHide, AttemptsAndInterval) {
  struct Case {
    double since, now;
    std::int64_t attempts;
    bool restart;
  };
  // At least 4 seconds must have passed and fewer than 3 attempts been made: 14 - 10 = 4 with 2
  // attempts restarts, 3.9 seconds or a third attempt already made does not. A NaN on either side
  // gives no restart.
  const Case cases[] = {
      {10, 14, 2, true},
      {10, 14, 3, false},
      {10, 13.9, 0, false},
      {10, 100, -1, true},
      {notANumber, 14, 0, false},
      {10, notANumber, 0, false},
      {0, std::numeric_limits<double>::infinity(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.since << " -> " << c.now << ", attempts " << c.attempts);
    EXPECT_EQ(shouldRestartIgnoredHide(c.since, c.now, c.attempts), c.restart);
  }
}

TEST(SystemDockPlanStartDecision, FirstMatchWins) {
  struct Case {
    bool fileWantsHide;
    // Missing and false lead to the same decision in these rows; only true stands for a hide
    // without asking.
    std::optional<bool> marker;
    bool hiddenByUs, canHide;
    StartDecision expected;
  };
  // The order of the checks shows in the rows: a file that does not want the hide keeps the Dock
  // visible whatever else is set, and an unavailable hide comes before the marker. A Dock already
  // hidden by us is adopted instead of asking.
  const Case cases[] = {
      {false, true, true, true, StartDecision::keepVisible(true)},
      {false, std::nullopt, false, false, StartDecision::keepVisible(false)},
      {true, true, true, false, StartDecision::unavailable()},
      {true, true, false, true, StartDecision::hide()},
      {true, false, true, true, StartDecision::adoptAndHide()},
      {true, std::nullopt, true, true, StartDecision::adoptAndHide()},
      {true, std::nullopt, false, true, StartDecision::ask()},
      {true, false, false, true, StartDecision::ask()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected);
    EXPECT_EQ(startDecision(c.fileWantsHide, c.marker, c.hiddenByUs, c.canHide), c.expected);
  }
}

// ---- the write sequences

TEST(SystemDockPlanActions, OrderOfEachStep) {
  // The three states cover a Dock before a hide, after both phases, and the user's values to
  // return to.
  const State fresh = dock(false, std::nullopt, std::nullopt);
  const State hidden = dock(true, 1000, 1000, suppressedNow);
  const State saved = dock(false, std::nullopt, 0.5, unset);
  struct Case {
    const char* name;
    Step step;
    std::vector<Act> expected;
  };
  // The saved values are stored before any preference is touched, and forgotten only after the
  // writes that give them back. The restart comes last, so the Dock starts with all new values in
  // place.
  const Case cases[] = {
      {"hide",
       step(fresh, std::nullopt, true),
       {Act{Act::Remember{fresh}}, Act{Act::WriteAnimations{Animations::suppressed}},
        Act{Act::WriteAutohide{true, set(1000), keep}}, Act{Act::RestartDock{}}}},
      {"finish hide",
       finishHide(dock(true, 1000, 0.5, suppressedNow), saved),
       {Act{Act::WriteAutohide{std::nullopt, keep, set(1000)}}, Act{Act::RestartDock{}}}},
      {"restart after an ignored hide",
       restartIgnoredHide(dock(true, 1000, 0.5), saved),
       {Act{Act::RestartDock{}}}},
      {"restore",
       step(hidden, saved, false),
       {Act{Act::WriteAnimations{unset}}, Act{Act::WriteAutohide{false, remove, set(0.5)}},
        Act{Act::Forget{}}, Act{Act::RestartDock{}}}},
      {"force visible",
       forceVisible(hidden, std::nullopt),
       {Act{Act::WriteAutohide{false, remove, remove}}, Act{Act::Forget{}},
        Act{Act::RestartDock{}}}},
      {"saved values completed while hidden",
       step(hidden, dock(false, std::nullopt, 0.5, std::nullopt), true),
       {Act{Act::Remember{dock(false, std::nullopt, 0.5, suppressedNow)}}}},
      {"empty step", Step{}, {}},
  };
  // An empty step must yield an empty list, so a plan with nothing to do does not even restart the
  // Dock.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(actions(c.step), c.expected);
  }
}

// An in-memory Dock domain and saved-values store that carry actions out and can refuse them.
struct FakeDock {
  // Stands for the Dock's preferences. Each carried out write changes it, so the next plan can be
  // made from the result, as with a real Dock.
  State prefs;
  std::optional<State> saved;
  int restarts = 0;
  bool refuseStore = false;
  bool garbleStore = false;  // the store is accepted but keeps other values
  bool refuseAnimations = false;
  bool refuseAutohide = false;
  // Records an action before its refusal is checked, so a refused one appears as the last entry.
  std::vector<std::string> log;

  // Shared by the delay and the time modifier. A set value is written, a removal clears the key,
  // and keep falls through both branches untouched.
  static void apply(std::optional<double>& key, const DelayChange& change) {
    if (const auto v = change.setValue())
      key = *v;
    else if (!change.isKeep())
      key.reset();
  }

  // Returns whether the action took effect, which is what carryOut uses to go on or stop.
  bool operator()(const Act& action) {
    if (const auto* a = std::get_if<Act::Remember>(&action.kind)) {
      log.push_back("store");
      if (refuseStore) return false;
      saved = a->values;
      if (garbleStore) saved->delay = 7;
      // Reads the stored values back instead of trusting that the store succeeded; this catches
      // the delay of 7 put in above.
      return rememberedIntact(a->values, saved);
    }
    if (const auto* a = std::get_if<Act::WriteAnimations>(&action.kind)) {
      log.push_back("animations");
      if (refuseAnimations) return false;
      prefs.animations = a->values;
      return true;
    }
    if (const auto* a = std::get_if<Act::WriteAutohide>(&action.kind)) {
      log.push_back("autohide");
      if (refuseAutohide) return false;
      // An empty autohide means the key is not part of this write.
      if (a->autohide) prefs.autohide = *a->autohide;
      apply(prefs.delay, a->delay);
      apply(prefs.timeModifier, a->timeModifier);
      return true;
    }
    if (std::holds_alternative<Act::Forget>(action.kind)) {
      log.push_back("forget");
      saved.reset();
      return true;
    }
    // Only the restart is left once the other four kinds have been ruled out.
    log.push_back("restart");
    ++restarts;
    return false;  // signalling the Dock reports nothing useful; it must not stop anything
  }

  Progress run(const Step& s) {
    // The lambda captures this, so the actions change this very object; handing over *this as the
    // callable could act on a copy.
    return carryOut(s, [this](const Act& a) { return (*this)(a); });
  }
};

TEST(SystemDockPlanCarryOut, HideFinishAndRestoreGiveTheUserValuesBack) {
  // Auto-hide is already on with own numbers, so a restore that merely switched it off or removed
  // the keys would fail.
  const State user = dock(true, 0.3, 0.6, userAnimations);
  FakeDock fake{user};

  Progress p = fake.run(step(fake.prefs, fake.saved, true));
  EXPECT_TRUE(p.completed());
  // Storing, two writes and the restart make four: the restart counts as performed although it
  // returns false.
  EXPECT_EQ(p.performed, 4u);
  EXPECT_EQ(fake.log, (std::vector<std::string>{"store", "animations", "autohide", "restart"}));
  EXPECT_EQ(fake.saved, user);
  // The modifier is still the user's 0.6, as the first phase does not touch it.
  EXPECT_EQ(fake.prefs, dock(true, 1000, 0.6, suppressedNow));
  EXPECT_TRUE(isHiddenByThisEdition(fake.prefs, fake.saved));

  EXPECT_TRUE(fake.run(finishHide(fake.prefs, fake.saved)).completed());
  EXPECT_EQ(fake.prefs, dock(true, 1000, 1000, suppressedNow));
  EXPECT_EQ(finishHide(fake.prefs, fake.saved), Step{}) << "a second finish has nothing to do";
  EXPECT_EQ(step(fake.prefs, fake.saved, true), Step{}) << "hiding again has nothing to do";

  // Cleared so that the comparison below sees the order of the restore alone.
  fake.log.clear();
  EXPECT_TRUE(fake.run(step(fake.prefs, fake.saved, false)).completed());
  EXPECT_EQ(fake.log, (std::vector<std::string>{"animations", "autohide", "forget", "restart"}));
  EXPECT_EQ(fake.prefs, user);
  EXPECT_EQ(fake.saved, std::nullopt);
  // One restart each for the hide, its second phase and the restore; the empty steps added none.
  EXPECT_EQ(fake.restarts, 3);
}

TEST(SystemDockPlanCarryOut, NoPreferenceChangesUnlessTheStoreHoldsTheUserValues) {
  const State user = dock(false, std::nullopt, std::nullopt, unset);
  // Both ways of losing the user's values must look the same to the caller: a store that refuses
  // and one that accepts but keeps something else.
  for (const bool garble : {false, true}) {
    SCOPED_TRACE(garble ? "store keeps other values" : "store refused");
    FakeDock fake{user};
    fake.refuseStore = !garble;
    fake.garbleStore = garble;
    const Progress p = fake.run(step(fake.prefs, fake.saved, true));
    EXPECT_FALSE(p.completed());
    EXPECT_EQ(p.performed, 0u);
    // Must stop the test when it fails, because the next line dereferences the optional.
    ASSERT_TRUE(p.refused.has_value());
    EXPECT_TRUE(std::holds_alternative<Act::Remember>(p.refused->kind));
    EXPECT_EQ(fake.log, std::vector<std::string>{"store"});
    EXPECT_EQ(fake.prefs, user);
    EXPECT_EQ(fake.restarts, 0);
  }
}

TEST(SystemDockPlanCarryOut, RefusedWriteStopsTheStepAndKeepsTheSavedValues) {
  const State user = dock(true, 0.3, 0.6, userAnimations);

  FakeDock hiding{user};
  hiding.refuseAnimations = true;
  Progress p = hiding.run(step(hiding.prefs, hiding.saved, true));
  EXPECT_EQ(hiding.log, (std::vector<std::string>{"store", "animations"}));
  // Only the store was performed; the refused animation write does not count.
  EXPECT_EQ(p.performed, 1u);
  EXPECT_EQ(hiding.prefs, user) << "auto-hide untouched after a refused animation write";
  EXPECT_EQ(hiding.saved, user) << "the user's values are kept already";
  EXPECT_EQ(hiding.restarts, 0);

  // A hidden Dock whose restore is refused keeps the saved values for the next attempt.
  FakeDock restoring{dock(true, 1000, 1000, suppressedNow), user};
  // The animations are written before auto-hide, so this refusal leaves the restore half done,
  // with the forget step not reached.
  restoring.refuseAutohide = true;
  p = restoring.run(step(restoring.prefs, restoring.saved, false));
  ASSERT_TRUE(p.refused.has_value());
  EXPECT_TRUE(std::holds_alternative<Act::WriteAutohide>(p.refused->kind));
  EXPECT_EQ(restoring.log, (std::vector<std::string>{"animations", "autohide"}));
  EXPECT_EQ(restoring.saved, user);
  EXPECT_EQ(restoring.restarts, 0);

  restoring.refuseAutohide = false;
  // The Dock still counts as hidden by us, and the saved values are still there, so a new plan
  // from the changed state finishes the work.
  EXPECT_TRUE(restoring.run(step(restoring.prefs, restoring.saved, false)).completed());
  EXPECT_EQ(restoring.prefs, user);
  EXPECT_EQ(restoring.saved, std::nullopt);
}

TEST(SystemDockPlanCarryOut, InterruptedHideRetriedKeepsTheUserValues) {
  // The first attempt suppressed the animations, then the auto-hide write was refused: the retry
  // must not take the suppressed animations for the user's.
  const State user = dock(false, std::nullopt, std::nullopt, userAnimations);
  FakeDock fake{user};
  fake.refuseAutohide = true;
  EXPECT_FALSE(fake.run(step(fake.prefs, fake.saved, true)).completed());
  // Now the current animations are ours while auto-hide is still off, so the Dock does not look
  // hidden. The retry has to take the user's animations from the saved values.
  EXPECT_EQ(fake.prefs.animations, suppressedNow);

  fake.refuseAutohide = false;
  EXPECT_TRUE(fake.run(step(fake.prefs, fake.saved, true)).completed());
  EXPECT_EQ(fake.saved, user);
  EXPECT_TRUE(fake.run(step(fake.prefs, fake.saved, false)).completed());
  // The restore confirms it end to end: had the retry remembered the suppressed animations, they
  // would come back here.
  EXPECT_EQ(fake.prefs, user);
}

TEST(SystemDockPlanCarryOut, ForceVisibleFromAHiddenDockWithoutSavedValues) {
  FakeDock fake{dock(true, 1000, 1000, suppressedNow)};
  // An ordinary restore has nothing to go by and does nothing, which is why forceVisible exists
  // beside it.
  EXPECT_EQ(step(fake.prefs, fake.saved, false), Step{});
  EXPECT_TRUE(fake.run(forceVisible(fake.prefs, fake.saved)).completed());
  // The animations stay suppressed, since no saved ones are there to return and the step does not
  // guess.
  EXPECT_EQ(fake.prefs, dock(false, std::nullopt, std::nullopt, suppressedNow));
  EXPECT_FALSE(isHiddenByUs(fake.prefs));
}

TEST(SystemDockPlanRememberedIntact, ComparesEveryField) {
  // Sets one animation key and leaves the other out, so the comparison has to tell an absent key
  // from a present one.
  const State stored = dock(true, 0.5, std::nullopt, Animations{true, std::nullopt});
  EXPECT_TRUE(rememberedIntact(stored, stored));
  EXPECT_FALSE(rememberedIntact(stored, std::nullopt));
  EXPECT_FALSE(
      rememberedIntact(stored, dock(false, 0.5, std::nullopt, Animations{true, std::nullopt})));
  EXPECT_FALSE(rememberedIntact(
      stored, dock(true, std::nullopt, std::nullopt, Animations{true, std::nullopt})));
  EXPECT_FALSE(rememberedIntact(stored, dock(true, 0.5, 0.5, Animations{true, std::nullopt})));
  // Animations that were not read and animations with both keys absent, in the next check, are
  // each different from the stored ones.
  EXPECT_FALSE(rememberedIntact(stored, dock(true, 0.5, std::nullopt, std::nullopt)));
  EXPECT_FALSE(rememberedIntact(stored, dock(true, 0.5, std::nullopt, unset)));
  // NaN is not equal to itself in plain comparison, so an intact store would look damaged if the
  // fields were compared with == alone.
  EXPECT_TRUE(
      rememberedIntact(dock(true, notANumber, std::nullopt), dock(true, notANumber, std::nullopt)));
  EXPECT_FALSE(rememberedIntact(dock(true, notANumber, std::nullopt), dock(true, 1, std::nullopt)));
}

// ---- JSON forms

TEST(SystemDockPlanJson, RoundTripsAndCaseForms) {
  // A change is an object with its case name as the only key, and a value sits under "_0".
  EXPECT_EQ(json::encodeToString(set(1000)), R"({"set":{"_0":1000}})");
  EXPECT_EQ(json::encodeToString(keep), R"({"keep":{}})");
  EXPECT_EQ(json::encodeToString(remove), R"({"remove":{}})");

  // Fills all fields of the step but leaves gaps in the remembered state, whose time modifier and
  // launch animation must then be missing from the text instead of appearing as null.
  const Step full =
      make(false, set(0.25), remove, dock(true, 2, std::nullopt, Animations{true, std::nullopt}),
           true, true, Animations::suppressed);
  const std::string text = json::encodeToString(full);
  EXPECT_EQ(
      text,
      R"({"autohide":false,"delay":{"set":{"_0":0.25}},"timeModifier":{"remove":{}},)"
      R"("remember":{"autohide":true,"delay":2,"animations":{"noBouncing":true}},"forget":true,)"
      R"("restartDock":true,"animations":{"noBouncing":true,"launchAnimation":false}})");
  EXPECT_EQ(json::decode<Step>(text), full);
  // The empty step must survive too, with its absent fields read back as their defaults.
  EXPECT_EQ(json::decode<Step>(json::encodeToString(Step{})), Step{});
}

TEST(SystemDockPlanJson, RefusesMalformedChanges) {
  // In order: no value, a string for a number, two cases at once, no case, and an unknown key.
  // Exactly one known case with a proper value is accepted.
  const char* refused[] = {R"({"set":{}})", R"({"set":{"_0":"1"}})", R"({"keep":{},"remove":{}})",
                           R"({})", R"({"autohide":true})"};
  for (const char* text : refused) {
    SCOPED_TRACE(text);
    EXPECT_THROW(json::decode<DelayChange>(text), DecodingError);
  }
  // Auto-hide is required in a state, while the fields that may be unset can be missing.
  EXPECT_THROW(json::decode<State>(R"({"delay":1})"), DecodingError);
}

// ---- AppActivationPlan

TEST(AppActivationPlanRelease, FlipsThePresentedPolicyUntilItEnds) {
  // The app is regular while settings are open or when it does not hide with its windows closed. A
  // release turns that answer round for as long as it lasts and then gives it back.
  struct Case {
    const char* name;
    bool settingsOpen, hideWhenWindowsClosed;
    bool regularBefore, regularDuring;
  };
  const Case cases[] = {
      {"initial values", false, true, false, true},
      {"settings open", true, true, true, false},
      {"windows kept", false, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppActivationPlan plan;
    plan.settingsOpen = c.settingsOpen;
    plan.hideWhenWindowsClosed = c.hideWhenWindowsClosed;
    EXPECT_EQ(plan.isRegularApp(), c.regularBefore);
    // Must succeed before the checks below make sense, as they describe a release in progress.
    ASSERT_TRUE(plan.beginHeldSpaceRelease());
    EXPECT_EQ(plan.isRegularApp(), c.regularDuring);
    // A copy to show that a second begin is refused without changing anything. If it flipped the
    // policy again, the app would be back in its first state in the middle of the release.
    const AppActivationPlan during = plan;
    EXPECT_FALSE(plan.beginHeldSpaceRelease());
    EXPECT_EQ(plan, during);
    plan.endHeldSpaceRelease();
    EXPECT_FALSE(plan.releasingHeldSpace());
    // The remembered starting policy is cleared along with the release, so nothing is carried into
    // the next one.
    EXPECT_FALSE(plan.releasingFromRegular());
    EXPECT_EQ(plan.isRegularApp(), c.regularBefore);
  }
}

}  // namespace
}  // namespace vidoduro
