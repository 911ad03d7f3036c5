/*
 * Exercises the model behind the window view: it fetches window records from a source, merges them
 * into a list with stable order, and turns them into display entries. A fake source holds each
 * completion until the test calls it, which lets the tests place refreshes, resets and the model's
 * release in the middle of a fetch. At most one fetch is current at a time, and further refreshes
 * are owed as a single one. Later tests cover activation, filtering by display, grouping, cleaned
 * texts, and the conditions under which a dock shows the view.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Runtime/RuntimeEnvironment.hpp"
#include "VidoDuro/Windows/WindowViewModel.hpp"

namespace vidoduro {
namespace {

using Records = WindowViewModel::Records;

// The app name is the same for all records built here, so tests that need different apps must vary
// the pid.
WindowViewRecord record(std::string id, std::int32_t pid = 1, std::string title = "",
                        std::optional<std::string> display = std::nullopt) {
  return WindowViewRecord{std::move(id),     pid, "App", std::move(title), false, false,
                          std::move(display)};
}

std::vector<std::string> ids(const Records& records) {
  std::vector<std::string> out;
  for (const auto& r : records) out.push_back(r.id);
  return out;
}

// A window source whose fetches wait until the test completes them, in order.
struct FakeSource {
  // Nothing is ever removed, so an index names the same fetch for the whole test and its
  // completion can be called late or twice.
  std::vector<std::function<void(Records)>> fetches;  // every fetch started, completed or not
  std::vector<std::string> activated;
  bool activateAnswer = true;

  WindowViewModel::Source source() {
    // Only stores the completion, so the model sees the fetch as under way until a test calls it.
    // Both lambdas hold `this`, so the fake has to outlive their use.
    return {[this](std::function<void(Records)> completion) {
              fetches.push_back(std::move(completion));
            },
            [this](const std::string& id) {
              activated.push_back(id);
              return activateAnswer;
            }};
  }
};

struct WindowViewModelTest : ::testing::Test {
  FakeSource fake;
  // Must stay below `fake`: members are initialised in order, and this one calls fake.source().
  std::shared_ptr<WindowViewModel> model = WindowViewModel::make(fake.source());
  int changes = 0;

  void SetUp() override {
    model->onChange = [this] { ++changes; };
  }

  // Refreshes and completes that fetch with `records`.
  void load(Records records) {
    // Call this only when no fetch is under way. Otherwise refresh would merely be owed, and
    // back() would be the older fetch.
    model->refresh();
    ASSERT_FALSE(fake.fetches.empty());
    fake.fetches.back()(std::move(records));
  }
};

TEST_F(WindowViewModelTest, AppliesFetchedListsInStableOrder) {
  struct Case {
    const char* name;
    std::vector<std::string> before, fetched, after;
  };
  // Merging works in two steps: ids already shown keep their order if they were fetched again,
  // then the remaining fetched ids follow in fetched order. In the first row A and B stay, C goes,
  // and D is appended although it was fetched first.
  const Case cases[] = {
      {"kept ids keep places, gone ids go, new ids append",
       {"A", "B", "C"},
       {"D", "B", "A"},
       {"A", "B", "D"}},
      {"new ids in fetched order", {"A"}, {"C", "A", "B"}, {"A", "C", "B"}},
      {"the first of repeated ids stays", {}, {"A", "B", "A", "C", "B"}, {"A", "B", "C"}},
      {"an empty fetch clears", {"A", "B"}, {}, {}},
      {"ids compare canonically", {"Caf\u00e9"}, {"X", "Cafe\u0301"}, {"Cafe\u0301", "X"}},
      {"canonical repeats count as one", {}, {"\u00c5", "A\u030a", "B"}, {"\u00c5", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the list left by the previous row, so that `before` is applied to nothing.
    model->reset();
    Records before;
    for (const auto& id : c.before) before.push_back(record(id));
    load(before);
    Records fetched;
    // The index as title gives each fetched record its own contents, even where an id repeats.
    for (std::size_t i = 0; i < c.fetched.size(); ++i)
      fetched.push_back(record(c.fetched[i], 1, std::to_string(i)));
    load(fetched);
    EXPECT_EQ(ids(model->records()), c.after);
  }
}

TEST_F(WindowViewModelTest, KeptRecordsTakeTheFetchedContents) {
  load({record("A", 1, "old"), record("B", 1, "b")});
  WindowViewRecord renamed = record("A", 1, "new");
  renamed.isFocused = true;
  // A is now fetched second, yet it must stay first and carry the new title and focus.
  load({record("B", 1, "b"), renamed});
  ASSERT_EQ(model->records().size(), 2u);
  EXPECT_EQ(model->records()[0], renamed);
}

TEST_F(WindowViewModelTest, OnChangeOnlyOnAChange) {
  load({record("A"), record("B")});
  EXPECT_EQ(changes, 1);
  load({record("B"), record("A")});  // the same windows: the stable order makes the list equal
  EXPECT_EQ(changes, 1);
  // The repeated A is dropped before the lists are compared, so its different title does not count
  // as a change.
  load({record("A"), record("B"), record("A", 1, "dup")});
  EXPECT_EQ(changes, 1);
  load({record("A", 1, "retitled"), record("B")});
  EXPECT_EQ(changes, 2);
  // Clearing a list that holds records is a change as well, and is reported once.
  model->reset();
  EXPECT_EQ(changes, 3);
  model->reset();  // nothing left to forget
  EXPECT_EQ(changes, 3);
  load({});
  EXPECT_EQ(changes, 3);
}

// The first refresh starts a fetch and the other three leave a single one owed. Completing the
// first fetch starts the owed one; completing that starts nothing, since the debt is paid.
TEST_F(WindowViewModelTest, RefreshesDuringAFetchCoalesceIntoOne) {
  model->refresh();
  model->refresh();
  model->refresh();
  model->refresh();
  ASSERT_EQ(fake.fetches.size(), 1u);
  fake.fetches[0]({record("A")});
  ASSERT_EQ(fake.fetches.size(), 2u);
  fake.fetches[1]({record("A")});
  EXPECT_EQ(fake.fetches.size(), 2u);
  // With nothing under way, a refresh starts its fetch at once again.
  model->refresh();
  EXPECT_EQ(fake.fetches.size(), 3u);
}

TEST_F(WindowViewModelTest, RefreshFromOnChangeKeepsTheOwedRefreshOwed) {
  // onChange starts a fetch while another refresh is owed: the owed one waits for that fetch
  // instead of starting a second fetch beside it.
  model->onChange = [this] {
    ++changes;
    model->refresh();
  };
  model->refresh();
  model->refresh();  // owed
  fake.fetches[0]({record("A")});
  EXPECT_EQ(fake.fetches.size(), 2u);  // started by onChange; the owed refresh waits
  // The list is equal this time, so onChange stays silent and cannot start another fetch. The
  // third fetch can only be the owed one.
  fake.fetches[1]({record("A")});      // no change; the owed refresh runs now
  EXPECT_EQ(fake.fetches.size(), 3u);
  fake.fetches[2]({record("A")});
  EXPECT_EQ(fake.fetches.size(), 3u);
  EXPECT_EQ(changes, 1);
}

// Fetch 0 is the load, fetch 1 is under way at the reset, and fetch 2 starts after it. Only fetch
// 2 may still change the list.
TEST_F(WindowViewModelTest, ResetVoidsALateCompletion) {
  load({record("A")});
  model->refresh();
  model->refresh();  // owed, and voided with the fetch
  model->reset();
  EXPECT_TRUE(model->records().empty());
  model->refresh();  // starts at once
  ASSERT_EQ(fake.fetches.size(), 3u);
  // The voided completion must neither apply its records nor start the refresh that was owed
  // before the reset; the count staying at 3 shows the latter.
  fake.fetches[1]({record("late")});
  EXPECT_TRUE(model->records().empty());
  EXPECT_EQ(fake.fetches.size(), 3u);
  fake.fetches[2]({record("B")});
  EXPECT_EQ(ids(model->records()), std::vector<std::string>{"B"});
}

TEST_F(WindowViewModelTest, ACompletionCalledTwiceAppliesOnce) {
  model->refresh();
  auto completion = fake.fetches[0];
  completion({record("A")});
  // The fetch is already finished, so the second call is ignored even though it brings a different
  // list.
  completion({record("B")});
  EXPECT_EQ(ids(model->records()), std::vector<std::string>{"A"});
  EXPECT_EQ(changes, 1);
}

// The source calls its completion before the fetch function returns. The model must already count
// the fetch as under way by then and as finished afterwards, or the second refresh would be owed
// forever and `fetches` would stay at 1.
TEST_F(WindowViewModelTest, SynchronousSource) {
  int fetches = 0;
  auto sync = WindowViewModel::make({[&](std::function<void(Records)> done) {
                                       ++fetches;
                                       done({record("A")});
                                     },
                                     nullptr});
  sync->refresh();
  sync->refresh();
  EXPECT_EQ(fetches, 2);
  EXPECT_EQ(ids(sync->records()), std::vector<std::string>{"A"});
}

TEST(WindowViewModelLifetime, AModelReleasedMidFetchIsLeftAlone) {
  FakeSource fake;
  bool changed = false;
  {
    // This is the only owning reference, so the end of the block releases the model with its fetch
    // still open.
    auto model = WindowViewModel::make(fake.source());
    model->onChange = [&] { changed = true; };
    model->refresh();
  }
  ASSERT_EQ(fake.fetches.size(), 1u);
  // The stored completion must not keep the model alive; if it did, the new record would set
  // `changed`.
  fake.fetches[0]({record("A")});
  EXPECT_FALSE(changed);
}

TEST(WindowViewModelLifetime, OnChangeMayReleaseTheModel) {
  FakeSource fake;
  auto model = WindowViewModel::make(fake.source());
  std::weak_ptr<WindowViewModel> weak = model;
  // Drops the last outside reference from inside the model's own callback. The running completion
  // has to hold a reference of its own until it is done.
  model->onChange = [&] { model.reset(); };
  model->refresh();
  model->refresh();  // owed: the completion goes on after onChange released the owner's reference
  fake.fetches[0]({record("A")});
  // That reference is gone once the completion returns, so the model does not outlive the call.
  EXPECT_TRUE(weak.expired());
  // The owed refresh still ran, because the model lived until the end of the completion.
  EXPECT_EQ(fake.fetches.size(), 2u);
  // The model no longer exists here, so this completion has nothing to apply to.
  fake.fetches[1]({record("B")});
}

TEST(WindowViewModelActivate, AsksTheSourceOnlyForAKnownWindow) {
  struct Case {
    const char* name;
    std::string id;
    bool answer;
    std::optional<std::string> asked;  // what the source is handed; absent: not asked
  };
  const Case cases[] = {
      {"unknown id asks nothing", "Z", false, std::nullopt},
      {"known id", "B", true, "B"},
      {"canonically equal id, handed over in the source's form", "Cafe\u0301", true, "Caf\u00e9"},
      {"the source's answer is returned", "B", false, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSource fake;
    fake.activateAnswer = c.answer;
    auto model = WindowViewModel::make(fake.source());
    model->refresh();
    fake.fetches[0]({record("Caf\u00e9"), record("B")});
    // The id is looked up in the model's list first, and the source gets the listed spelling
    // rather than the caller's. In the last row the source says no, yet the refresh still follows,
    // as only being asked counts.
    EXPECT_EQ(model->activate(c.id), c.answer);
    EXPECT_EQ(fake.activated,
              c.asked ? std::vector<std::string>{*c.asked} : std::vector<std::string>{});
    // Activating a window is followed by a refresh; an unknown one changes nothing.
    EXPECT_EQ(fake.fetches.size(), c.asked ? 2u : 1u);
  }
}

TEST_F(WindowViewModelTest, EntriesByDisplay) {
  load({record("a", 1, "a", "K"), record("b", 1, "b", std::nullopt), record("c", 1, "c", "L"),
        record("d", 1, "d", "K")});
  struct Case {
    std::optional<std::string> display;
    std::vector<std::string> ids;
  };
  // A window without a display belongs to every display, so "b" appears in each row, even for "M",
  // which no window names. Without a display to filter by, all windows are listed.
  const Case cases[] = {
      {"K", {"a", "b", "d"}},
      {"L", {"b", "c"}},
      {"M", {"b"}},
      {std::nullopt, {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display.value_or("(none)"));
    std::vector<std::string> got;
    for (const auto& e : model->entries(WindowViewGrouping::none, c.display)) got.push_back(e.id);
    EXPECT_EQ(got, c.ids);
  }
}

TEST_F(WindowViewModelTest, EntriesGroupedByApp) {
  // All five share one app name, so the pid alone separates the apps. Groups come in the order of
  // each pid's first window (10, 20, 30), and windows keep their order within a group.
  load({record("p1", 10), record("q1", 20), record("p2", 10), record("r1", 30), record("q2", 20)});
  std::vector<std::string> grouped, plain;
  for (const auto& e : model->entries(WindowViewGrouping::app, std::nullopt))
    grouped.push_back(e.id);
  for (const auto& e : model->entries(WindowViewGrouping::none, std::nullopt))
    plain.push_back(e.id);
  EXPECT_EQ(grouped, (std::vector<std::string>{"p1", "p2", "q1", "q2", "r1"}));
  EXPECT_EQ(plain, (std::vector<std::string>{"p1", "q1", "p2", "r1", "q2"}));
}

TEST_F(WindowViewModelTest, EntryTexts) {
  const std::string e200 = std::string(198, 'x') + "\u00e9";  // 200 bytes
  struct Case {
    const char* name;
    std::string appName, title;
    std::string shownApp, shownTitle;
  };
  // A title is cleaned, clipped to 200 bytes and trimmed, and gives way to the shown app name if
  // nothing is left. For the row clipped at whole scalars, the accented letter takes bytes 200 and
  // 201, so 199 x's remain. For "clipped, then trimmed", 10 + 190 = 200 bytes survive the cut, and
  // the spaces, now at the end, are trimmed away; trimming first would have left them in front of
  // "tail".
  const Case cases[] = {
      {"plain", "Mail", "Inbox", "Mail", "Inbox"},
      {"a blank title shows the app name", "Mail", "   ", "Mail", "Mail"},
      {"an empty title shows the app name", "Mail", "", "Mail", "Mail"},
      {"white space and line breaks trimmed", "Mail", " \t\u3000Inbox (3)\u00a0\u2029 ", "Mail",
       "Inbox (3)"},
      {"inner spaces stay", "Mail", "a  b", "Mail", "a  b"},
      {"controls and format characters cleaned", "Ma\u200bil\x07", "In\u202ebox\n", "Mail",
       "Inbox"},
      {"a title of only removable characters shows the app name", "Mail", "\u200b\x01\u2028",
       "Mail", "Mail"},
      {"a 300-byte title clipped at whole scalars", "Mail",
       std::string(199, 'x') + "\u00e9" + std::string(100, 'y'), "Mail", std::string(199, 'x')},
      {"clipped, then trimmed", "Mail", std::string(10, 'x') + std::string(190, ' ') + "tail",
       "Mail", std::string(10, 'x')},
      {"exactly 200 bytes kept", e200, e200, e200, e200},
      {"a long app name clipped, and shown for a blank title", std::string(250, 'n'), " ",
       std::string(200, 'n'), std::string(200, 'n')},
      {"the app name is not trimmed", " Mail ", "", " Mail ", " Mail "},
      {"the title's spaces are trimmed after cleaning", "Mail", "\u200b Inbox \u200b", "Mail",
       "Inbox"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model->reset();
    WindowViewRecord r{"w", 7, c.appName, c.title, true, true, std::nullopt};
    load({r});
    const auto entries = model->entries(WindowViewGrouping::none, std::nullopt);
    ASSERT_EQ(entries.size(), 1u);
    // The whole entry is compared, so the id, the pid and both flags must also pass through
    // unchanged.
    EXPECT_EQ(entries[0], (WindowViewEntry{"w", 7, c.shownApp, c.shownTitle, true, true}));
  }
}

TEST(DockShowsWindowView, NeedsUsableWindowTracking) {
  // Only the sandbox evidence and the trust flag vary; the other facts are the same in all rows.
  const auto facts = [](RuntimeFacts::SandboxEvidence sandbox, bool trusted) {
    return RuntimeEnvironment(
        RuntimeFacts(sandbox, trusted, false, true, false, false, false, false, {}, {}));
  };
  using E = RuntimeFacts::SandboxEvidence;
  struct Case {
    const char* name;
    std::optional<DockViewMode> mode;
    RuntimeEnvironment environment;
    bool shows;
  };
  // Both conditions must hold: the dock is in window mode, and tracking is usable, which here
  // takes no sandbox evidence together with trust.
  const Case cases[] = {
      {"window view, tracking available", DockViewMode::windows, facts(E::none, true), true},
      {"window view, tracking needs a permission", DockViewMode::windows, facts(E::none, false),
       false},
      {"window view, tracking unavailable", DockViewMode::windows, facts(E::entitlement, true),
       false},
      {"dock view, tracking available", DockViewMode::dock, facts(E::none, true), false},
      {"no view mode", std::nullopt, facts(E::none, true), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DockConfig dock(Uuid::random(), "D", DockEdge::bottom, DockAlignment::center, true, false,
                    std::nullopt, false, 52, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
    dock.viewMode = c.mode;
    EXPECT_EQ(dock.showsWindowView(c.environment), c.shows);
  }
  // The same dock with actionPad set refuses the view even in window mode with tracking available,
  // so showsWindowView keeps the exclusion that wantsWindowView makes.
  DockConfig pad(Uuid::random(), "D", DockEdge::bottom, DockAlignment::center, true, false,
                 std::nullopt, false, 52, std::nullopt, std::nullopt, std::nullopt,
                 RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
  pad.viewMode = DockViewMode::windows;
  pad.actionPad = true;
  EXPECT_FALSE(pad.showsWindowView(facts(E::none, true)));
}

}  // namespace
}  // namespace vidoduro
