/*
 * Checks the steps that hide the system Dock through its preferences and later put the user's
 * values back. A hide stores the user's values in the helper's defaults, writes the Dock's keys
 * and restarts the Dock; a restore writes the Dock's keys first and forgets the stored values
 * after that. The order matters, because a failure in between must not lose the user's values. The
 * fixture records the calls on both domains, the refusals and the restarts, so the tests can
 * compare exact sequences.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"
#include "Platform/Preferences/MemoryPreferences.hpp"
#include "QuaymateKit/SystemDockPreferences.hpp"
#include "QuaymateKit/SystemDockVisibility.hpp"

namespace {

namespace json = vidoduro::json;
namespace plan = vidoduro::SystemDockPlan;
namespace vis = quaymatekit::SystemDockVisibility;
using Calls = std::vector<std::string>;

// The Dock's domain, the helper's defaults and a running Dock process, with the live backend
// over them.
struct DockFixture {
  // One running process, the Dock, so that a restart has something to end.
  platformtest::Desk desk = platformtest::Desk::fromJson(
      R"({"apps": [{"pid": 400, "name": "Dock", "bundleIdentifier": "com.apple.dock", "activationPolicy": "accessory"}]})");
  std::shared_ptr<platform::MemoryPreferenceDomain> dock = std::make_shared<platform::MemoryPreferenceDomain>();
  std::shared_ptr<platform::MemoryPreferenceDomain> defaults = std::make_shared<platform::MemoryPreferenceDomain>();
  // One entry for each group of Dock keys written, the animations or the auto-hide values: false
  // when it went through, true when it was refused.
  std::vector<bool> refusals;
  // The function captures this, so the fixture must not be copied or moved while the backend is in
  // use.
  vis::Backend backend =
      vis::Backend::preferences(dock, defaults, desk.sys.workspace, [this](bool refused) { refusals.push_back(refused); });

  void clear() {
    dock->clearCalls();
    defaults->clearCalls();
    refusals.clear();
  }
  int restarts() const {
    int n = 0;
    // The comparison adds 1 for a forced end and 0 for other actions of the desk.
    for (const auto& record : desk.model->actions()) n += record.action == "forceTerminate";
    return n;
  }
  // The Dock as the hide leaves it, with the user's values of autohide off and nothing else.
  void hiddenByUs() {
    // store() puts a value in place without adding to calls(), so the expected lists begin with
    // the code under test.
    dock->store("autohide", json::Value(true));
    dock->store("autohide-delay", json::Value(1000.0));
    dock->store("no-bouncing", json::Value(true));
    dock->store("launchanim", json::Value(false));
    defaults->store(vis::savedAutohideKey, json::Value(false));
    // An empty object means that animations were saved with neither key set, which is not the same
    // as having no saved animations.
    defaults->store(vis::savedAnimationsKey, json::Value::object());
  }
};

TEST(SystemDockPreferences, ReadsMissingOrMistypedValuesAsFalseOrNothing) {
  platform::MemoryPreferenceDomain dock;
  // In an empty domain autohide reads as false, while the other values stay without content.
  EXPECT_EQ(quaymatekit::SystemDockPreferences::read(dock),
            (plan::State{false, std::nullopt, std::nullopt, plan::Animations{}}));
  // Types are not converted between kinds: the number 1 is not true, the text "1000" is not a
  // number and 0 is not false. An integer does count as a number, so 2 reads as 2.0.
  dock.store("autohide", json::Value(1));
  dock.store("autohide-delay", json::Value("1000"));
  dock.store("autohide-time-modifier", json::Value(2));
  dock.store("no-bouncing", json::Value(0));
  dock.store("launchanim", json::Value(true));
  EXPECT_EQ(quaymatekit::SystemDockPreferences::read(dock),
            (plan::State{false, std::nullopt, 2.0, plan::Animations{std::nullopt, true}}));
}

TEST(SystemDockVisibility, HideStoresTheUsersValuesBeforeChangingTheDock) {
  DockFixture f;
  const auto progress = vis::apply(true, f.backend);
  EXPECT_TRUE(progress.completed());
  // The user has no delay and no time modifier here, so their keys are removed, which keeps an
  // older saved value from being taken for the user's.
  EXPECT_EQ(f.defaults->calls(), (Calls{"set savedSystemDockAutohide false", "set savedSystemDockAnimations {}",
                                        "remove savedSystemDockAutohideDelay",
                                        "remove savedSystemDockAutohideTimeModifier", "synchronize"}));
  // The first synchronize belongs to the read. The animations and the auto-hide values are two
  // writes, each closed by its own synchronize, hence the two refusal entries below. The time
  // modifier is not written yet; finishHide adds it.
  EXPECT_EQ(f.dock->calls(), (Calls{"synchronize", "set no-bouncing true", "set launchanim false", "synchronize",
                                    "set autohide true", "set autohide-delay 1000", "synchronize"}));
  EXPECT_EQ(f.restarts(), 1);
  EXPECT_EQ(f.refusals, (std::vector<bool>{false, false}));
  EXPECT_TRUE(vis::isHiddenByUs(f.backend));
  // This one also needs saved values, while isHiddenByUs goes by the Dock's own keys.
  EXPECT_TRUE(vis::isHiddenByThisEdition(f.backend));
}

TEST(SystemDockVisibility, RestorePutsTheUsersValuesBackThenForgetsThem) {
  DockFixture f;
  f.hiddenByUs();
  EXPECT_TRUE(vis::apply(false, f.backend).completed());
  // The saved animations are empty, so both keys are removed instead of set. Autohide was saved as
  // false and is written back as a value.
  EXPECT_EQ(f.dock->calls(), (Calls{"synchronize", "remove no-bouncing", "remove launchanim", "synchronize",
                                    "set autohide false", "remove autohide-delay", "remove autohide-time-modifier",
                                    "synchronize"}));
  EXPECT_EQ(f.defaults->calls(), (Calls{"remove savedSystemDockAutohide", "remove savedSystemDockAutohideDelay",
                                        "remove savedSystemDockAutohideTimeModifier", "remove savedSystemDockAnimations",
                                        "synchronize"}));
  EXPECT_EQ(f.restarts(), 1);
  EXPECT_EQ(f.refusals, (std::vector<bool>{false, false}));  // animations, then auto-hide values
  EXPECT_FALSE(vis::isHiddenByUs(f.backend));
  EXPECT_FALSE(f.backend.saved());
}

TEST(SystemDockVisibility, FinishRestartAndForceVisibleWriteExactlyTheirKeys) {
  struct Case {
    const char* name;
    std::function<plan::Progress(const vis::Backend&)> run;
    Calls dock;
    Calls defaults;
    int restarts;
  };
  // The Dock has no time modifier in these cases. Finish hide adds it, restarting an ignored hide
  // has nothing to write and only restarts, and force visible leaves the key alone, whereas the
  // restore in the test above removes it in any case.
  const Case cases[] = {
      {"finish hide", vis::finishHide, {"synchronize", "set autohide-time-modifier 1000", "synchronize"}, {}, 1},
      {"restart ignored hide", vis::restartIgnoredHide, {"synchronize"}, {}, 1},
      {"force visible", vis::forceVisible,
       {"synchronize", "remove no-bouncing", "remove launchanim", "synchronize", "set autohide false",
        "remove autohide-delay", "synchronize"},
       {"remove savedSystemDockAutohide", "remove savedSystemDockAutohideDelay",
        "remove savedSystemDockAutohideTimeModifier", "remove savedSystemDockAnimations", "synchronize"},
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DockFixture f;
    f.hiddenByUs();
    EXPECT_TRUE(c.run(f.backend).completed());
    EXPECT_EQ(f.dock->calls(), c.dock);
    EXPECT_EQ(f.defaults->calls(), c.defaults);
    EXPECT_EQ(f.restarts(), c.restarts);
  }
}

TEST(SystemDockVisibility, StepsOverOurTimeModifierPutTheUsersBack) {
  // The Dock as a finished hide leaves it: our time modifier too, the user's was 0.5.
  struct Case {
    const char* name;
    std::function<plan::Progress(const vis::Backend&)> run;
    Calls dock;
    bool forgotten;
  };
  // Restarting an ignored hide puts the user's 0.5 back but keeps the saved values, since the Dock
  // is still to be hidden. Finish hide finds 1000 already there and writes nothing. Force visible
  // removes the modifier without using the saved 0.5, while restore writes 0.5; both then forget
  // the saved values.
  const Case cases[] = {
      {"restart ignored hide", vis::restartIgnoredHide,
       {"synchronize", "set autohide-time-modifier 0.5", "synchronize"}, false},
      {"finish hide changes nothing", vis::finishHide, {"synchronize"}, false},
      {"force visible", vis::forceVisible,
       {"synchronize", "remove no-bouncing", "remove launchanim", "synchronize", "set autohide false",
        "remove autohide-delay", "remove autohide-time-modifier", "synchronize"},
       true},
      {"restore", [](const vis::Backend& b) { return vis::apply(false, b); },
       {"synchronize", "remove no-bouncing", "remove launchanim", "synchronize", "set autohide false",
        "remove autohide-delay", "set autohide-time-modifier 0.5", "synchronize"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DockFixture f;
    f.hiddenByUs();
    f.dock->store("autohide-time-modifier", json::Value(1000.0));
    f.defaults->store(vis::savedTimeModifierKey, json::Value(0.5));
    EXPECT_TRUE(c.run(f.backend).completed());
    EXPECT_EQ(f.dock->calls(), c.dock);
    // In this table only finish hide has a single call, the one of the read, and it alone leaves
    // the Dock running.
    EXPECT_EQ(f.restarts(), c.dock.size() > 1 ? 1 : 0);
    EXPECT_EQ(!f.backend.saved(), c.forgotten);
  }
}

TEST(SystemDockVisibility, TheUsersValuesAreOnDiskBeforeTheFirstDockChange) {
  DockFixture f;
  f.dock->store("autohide-delay", json::Value(0.25));
  // What the helper's defaults hold (as synchronised) at each change of the Dock's domain.
  std::vector<json::Value::Object> seen;
  vis::Backend watched = f.backend;
  // The wrappers take the snapshot first and then pass the call on, so each entry shows the
  // defaults just before a Dock write.
  watched.writeAnimations = [&](const plan::Animations& a) {
    seen.push_back(f.defaults->stored());
    return f.backend.writeAnimations(a);
  };
  watched.write = [&](std::optional<bool> autohide, const plan::DelayChange& d, const plan::DelayChange& t) {
    seen.push_back(f.defaults->stored());
    return f.backend.write(autohide, d, t);
  };
  EXPECT_TRUE(vis::apply(true, watched).completed());
  // There is no key for the time modifier, because the user had none.
  const json::Value::Object user{{"savedSystemDockAutohide", json::Value(false)},
                                 {"savedSystemDockAnimations", json::Value::object()},
                                 {"savedSystemDockAutohideDelay", json::Value(0.25)}};
  // One snapshot for the animations and one for the auto-hide values. The size is checked first,
  // since the loop below would pass on an empty list.
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& stored : seen) EXPECT_EQ(stored, user);
  EXPECT_EQ(f.dock->copy("autohide-delay"), json::Value(1000.0));
  EXPECT_EQ(f.dock->copy("autohide"), json::Value(true));
}

TEST(SystemDockVisibility, ARefusedWriteStopsTheStepAndKeepsTheSavedValues) {
  // Animations refused: the auto-hide keys stay, no restart, the user's values already saved.
  {
    DockFixture f;
    f.dock->setSynchronizeFails(true);
    const auto progress = vis::apply(true, f.backend);
    ASSERT_TRUE(progress.refused);
    EXPECT_TRUE(std::holds_alternative<plan::Action::WriteAnimations>(progress.refused->kind));
    EXPECT_EQ(f.refusals, std::vector<bool>{true});
    EXPECT_EQ(f.restarts(), 0);
    // A failed synchronize must leave none of the animation keys in the stored domain.
    EXPECT_FALSE(f.dock->stored().size());
    EXPECT_EQ(f.backend.saved(), (plan::State{false, std::nullopt, std::nullopt, plan::Animations{}}));
  }
  // Restore refused at the auto-hide write: the saved values stay for the next attempt.
  {
    DockFixture f;
    f.hiddenByUs();
    // Made to succeed, so that the refusal comes at the auto-hide write that follows and not
    // already at the animations.
    f.backend.writeAnimations = [](const plan::Animations&) { return true; };
    f.dock->setSynchronizeFails(true);
    vis::apply(false, f.backend);
    EXPECT_TRUE(f.defaults->calls().empty());
    EXPECT_TRUE(f.backend.saved());
    EXPECT_EQ(f.restarts(), 0);
    f.dock->setSynchronizeFails(false);
    // The second attempt works from the saved values that the first one kept, and forgets them
    // only now.
    EXPECT_TRUE(vis::apply(false, f.backend).completed());
    EXPECT_FALSE(f.backend.saved());
  }
}

TEST(SystemDockVisibility, ARefusedForgetStillRestartsTheRestoredDock) {
  DockFixture f;
  f.hiddenByUs();
  // Only the forgetting fails. The Dock's keys already hold the user's values by then, so the
  // restart must still follow for the Dock to take them up.
  f.defaults->setWritesFail(true);
  vis::apply(false, f.backend);
  EXPECT_EQ(f.dock->calls(), (Calls{"synchronize", "remove no-bouncing", "remove launchanim", "synchronize",
                                    "set autohide false", "remove autohide-delay", "remove autohide-time-modifier",
                                    "synchronize"}));
  EXPECT_EQ(f.restarts(), 1);
  EXPECT_FALSE(vis::isHiddenByUs(f.backend));
}

TEST(SystemDockVisibility, AFailedStoreOfTheUsersValuesChangesNothingOfTheDock) {
  struct Case {
    const char* name;
    bool writesFail, syncFails;
  };
  // A refused write and a refused synchronize both count as not stored, so the step ends at
  // Remember, before a Dock key is written.
  for (const Case& c : {Case{"refused writes", true, false}, Case{"refused synchronisation", false, true}}) {
    SCOPED_TRACE(c.name);
    DockFixture f;
    f.defaults->setWritesFail(c.writesFail);
    f.defaults->setSynchronizeFails(c.syncFails);
    const auto progress = vis::apply(true, f.backend);
    ASSERT_TRUE(progress.refused);
    EXPECT_TRUE(std::holds_alternative<plan::Action::Remember>(progress.refused->kind));
    EXPECT_EQ(f.dock->calls(), Calls{"synchronize"});  // only the read
    EXPECT_EQ(f.restarts(), 0);
    EXPECT_FALSE(vis::isHiddenByUs(f.backend));
  }
}

TEST(SystemDockVisibility, StoredValuesThatDoNotReadBackStopTheStep) {
  DockFixture f;
  f.dock->store("autohide-delay", json::Value(0.25));
  // A store that answers yes but keeps another delay than the one given.
  vis::Backend lossy = f.backend;
  // Passes a forget on unchanged and alters only a store: the user's delay of 0.25 is kept as 0.5.
  // The call still returns true, so only reading the values back can show the difference.
  lossy.setSaved = [&](const std::optional<plan::State>& state) {
    if (!state) return f.backend.setSaved(state);
    plan::State changed = *state;
    changed.delay = 0.5;
    return f.backend.setSaved(changed);
  };
  const auto progress = vis::apply(true, lossy);
  ASSERT_TRUE(progress.refused);
  EXPECT_TRUE(std::holds_alternative<plan::Action::Remember>(progress.refused->kind));
  EXPECT_EQ(f.dock->calls(), Calls{"synchronize"});
  EXPECT_EQ(f.restarts(), 0);
}

TEST(SystemDockVisibility, StepsWithoutAutohideChangesNeverWriteThem) {
  DockFixture f;
  f.hiddenByUs();
  f.dock->store("autohide-time-modifier", json::Value(1000.0));
  // A step built by hand with nothing but the restart. perform() carries it out as given, so not
  // even the synchronize of a read appears in the Dock's calls.
  plan::Step step;
  step.restartDock = true;
  EXPECT_TRUE(vis::perform(step, f.backend).completed());
  EXPECT_TRUE(f.dock->calls().empty());
  EXPECT_EQ(f.restarts(), 1);
}

TEST(SystemDockVisibility, HiddenByUsNeedsAutohideAndADelayOfExactly1000) {
  struct Case {
    std::optional<json::Value> autohide, delay;
    bool hidden;
  };
  // The integer 1000 equals 1000.0 and counts; 999.5 and the text "1000" do not. For autohide the
  // number 1 is not taken as true.
  const Case cases[] = {
      {json::Value(true), json::Value(1000.0), true}, {json::Value(true), json::Value(1000), true},
      {json::Value(true), json::Value(999.5), false}, {json::Value(false), json::Value(1000.0), false},
      {json::Value(true), std::nullopt, false},       {json::Value(1), json::Value(1000.0), false},
      {json::Value(true), json::Value("1000"), false},
  };
  for (const auto& c : cases) {
    DockFixture f;
    if (c.autohide) f.dock->store("autohide", *c.autohide);
    if (c.delay) f.dock->store("autohide-delay", *c.delay);
    EXPECT_EQ(vis::isHiddenByUs(f.backend), c.hidden);
    EXPECT_FALSE(vis::isHiddenByThisEdition(f.backend));  // nothing saved
  }
}

TEST(SystemDockVisibility, ReadOnlyBackendRefusesOnceAndChangesNothing) {
  DockFixture f;
  int refused = 0;
  // Reads still go through, but the first change of the hide, storing the user's values, is
  // refused. The step stops there, so the function runs once and not once for each planned change.
  const auto readOnly = f.backend.readOnly([&] { ++refused; });
  EXPECT_FALSE(vis::apply(true, readOnly).completed());
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(f.dock->calls(), Calls{"synchronize"});
  EXPECT_TRUE(f.defaults->calls().empty());
  EXPECT_EQ(f.restarts(), 0);
}

TEST(SystemDockVisibility, BackendWithoutAnimationWritesStopsAtTheAnimations) {
  DockFixture f;
  // These five functions include no animation writer. The hide is therefore refused after the
  // user's values are stored and before the auto-hide keys are written.
  vis::Backend plain(f.backend.read, f.backend.write, f.backend.saved, f.backend.setSaved, f.backend.restartDock);
  const auto progress = vis::apply(true, plain);
  ASSERT_TRUE(progress.refused);
  EXPECT_TRUE(std::holds_alternative<plan::Action::WriteAnimations>(progress.refused->kind));
  EXPECT_EQ(f.dock->calls(), Calls{"synchronize"});
  EXPECT_TRUE(plain.saved());  // the user's values are kept
}

TEST(SystemDockPreferences, RestartWithoutADockDoesNothing) {
  // This desk has no apps, so there is no process to end and no action may be recorded.
  auto desk = platformtest::Desk::fromJson("{}");
  quaymatekit::SystemDockPreferences::restartDock(*desk.sys.workspace);
  EXPECT_TRUE(desk.model->actions().empty());
}

TEST(SystemDockVisibility, LiveBackendStoresTheUsersValuesInTheHelpersDefaults) {
  DockFixture f;
  // Values without content get no key: the time modifier and launchanim are absent below. A false
  // is a value, so no-bouncing is kept.
  const plan::State user{true, 0.5, std::nullopt, plan::Animations{false, std::nullopt}};
  EXPECT_TRUE(f.backend.setSaved(user));
  EXPECT_EQ(f.backend.saved(), user);
  EXPECT_EQ(f.defaults->stored(),
            (json::Value::Object{{"savedSystemDockAutohide", json::Value(true)},
                                 {"savedSystemDockAnimations", json::Value(json::Value::Object{{"no-bouncing", json::Value(false)}})},
                                 {"savedSystemDockAutohideDelay", json::Value(0.5)}}));
  // This store also has to clear what the first one left. If the delay of 0.5 or the animations
  // stayed, saved() would not equal noAnimations.
  const plan::State noAnimations{false, std::nullopt, 3.0, std::nullopt};
  EXPECT_TRUE(f.backend.setSaved(noAnimations));
  EXPECT_EQ(f.backend.saved(), noAnimations);
}

}  // namespace
