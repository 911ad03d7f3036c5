/*
 * Checks how a window is raised, how the result is verified and how an app's menus are searched
 * when the raise had no effect. performRaiseWithFallback takes its steps as functions, runs them
 * in a fixed order and logs one line with the outcome. The search tests build a simulated desk
 * from JSON and give the search an app element, a reader and a time budget. The raise logger is
 * shared by the whole process, so a test that replaces it has to put it back.
 */
#include <gtest/gtest.h>

#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/VerifiedRaise.hpp"
#include "RecordingAccessibility.hpp"

using namespace quaymatekit;
using namespace quaymatekit::WindowAccess;
using platformtest::Desk;
using vidoduro::Rect;

namespace {

// Collects raise lines for the length of a test, then restores the default sink.
struct CapturedRaiseLog {
  std::vector<std::string> lines;
  // The logger holds a pointer to this object, so the destructor has to take the logger away
  // before the object is gone.
  CapturedRaiseLog() {
    setRaiseLogger([this](const std::string& line) { lines.push_back(line); });
  }
  ~CapturedRaiseLog() { setRaiseLogger(nullptr); }
};

}  // namespace

TEST(VerifiedRaise, RunsItsStepsInOrderAndLogsOneLine) {
  struct Case {
    const char* label;
    bool hasAXWindow;
    bool effective;
    // What the menu press reports: true when it worked, false when an entry was pressed without
    // success, no value when there was nothing to press.
    std::optional<bool> press;
    std::vector<std::string> steps;
    std::string line;
  };
  // The raise code is an error in each case with an AX window, yet the run goes on: effective
  // comes from the verify step and not from the codes. A press that returns false still counts as
  // the window-menu fallback; only no value leads to activate-only, with a second activate.
  // Without an AX window there is no raise, wait or verify, so effective is logged as false even
  // though the case's own flag is true, and activate runs just once.
  const Case cases[] = {
      {"effective", true, true, true, {"raise", "activate", "wait", "verify"},
       "window raise: path=ax mainCode=0 raiseCode=-25205 effective=true fallback=none"},
      {"menu fallback", true, false, false, {"raise", "activate", "wait", "verify", "press"},
       "window raise: path=ax mainCode=0 raiseCode=-25205 effective=false fallback=window-menu fallbackOk=false"},
      {"nothing in the menu", true, false, std::nullopt, {"raise", "activate", "wait", "verify", "press", "activate"},
       "window raise: path=ax mainCode=0 raiseCode=-25205 effective=false fallback=activate-only fallbackOk=false"},
      {"title only, found", false, true, true, {"activate", "press"},
       "window raise: path=title-only mainCode=none raiseCode=none effective=false fallback=window-menu fallbackOk=true"},
      {"title only, nothing found", false, true, std::nullopt, {"activate", "press"},
       "window raise: path=title-only mainCode=none raiseCode=none effective=false fallback=activate-only fallbackOk=false"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedRaiseLog log;
    std::vector<std::string> steps;
    const auto outcome = performRaiseWithFallback(
        c.hasAXWindow,
        [&] {
          steps.push_back("raise");
          return RaiseCodes{0, -25205};
        },
        [&] { steps.push_back("activate"); }, [&] { steps.push_back("wait"); },
        [&] {
          steps.push_back("verify");
          return c.effective;
        },
        [&] {
          steps.push_back("press");
          return c.press;
        });
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(log.lines, std::vector<std::string>{c.line});
    // The logged text can be built again from the returned outcome, so the outcome must carry each
    // field that the line shows.
    EXPECT_EQ(raiseLogLine(outcome), c.line);
  }
}

TEST(VerifiedRaise, DefaultLoggerIsRestored) {
  { CapturedRaiseLog log; }
  // The scope above has ended and its destructor has passed nullptr, which must leave a callable
  // logger and not an empty one.
  EXPECT_TRUE(static_cast<bool>(raiseLogger()));
}

TEST(VerifiedRaise, DefaultLinesNameTheBundleOrPelmoraAndThePreviewsCategory) {
  // The bundle identifier belongs to the whole process, so it is kept here and put back before the
  // expectations run.
  const auto saved = platform::mainBundleIdentifier();
  auto sink = std::make_shared<platform::MemoryLogSink>();
  const auto logger = raiseLoggerWritingTo(sink);
  platform::setMainBundleIdentifier(std::nullopt);
  logger("window raise: path=ax");
  // The same logger has to use the new name, so the identifier is looked up for each line and not
  // once when the logger is made.
  platform::setMainBundleIdentifier("com.example.helper");
  logger("second");
  platform::setMainBundleIdentifier(saved);
  using Entry = platform::MemoryLogSink::Entry;
  EXPECT_EQ(sink->entries(), (std::vector<Entry>{{"Pelmora", "previews", platform::LogLevel::standard, "window raise: path=ax"},
                                                 {"com.example.helper", "previews", platform::LogLevel::standard, "second"}}));
}

TEST(WindowMenuTitles, Matching) {
  struct Case {
    const char* candidate;
    const char* target;
    std::optional<WindowMenuTitleMatch> expected;
  };
  using M = WindowMenuTitleMatch;
  // An exact match ignores outer spaces, a zero-width space and the way an accent is encoded. A
  // normalized match also drops, on either side, a leading number followed by a space or ")", one
  // short extension, and what follows a spaced dash, so "2 Report — Edited" becomes "Report". A
  // number followed by ":" stays, as does an extension as long as "longextension", and the leading
  // dot of ".profile" starts no extension.
  const Case cases[] = {
      {"Report", "Report", M::exact},
      {" Report\u200B ", "Report", M::exact},
      {"2 Report \u2014 Edited", "Report", M::normalized},
      {"Report.txt", "Report", M::normalized},
      {"3) Report.md", "Report", M::normalized},
      {"Report - Notes", "Report", M::normalized},
      {"Report", "Report \u2013 Draft", M::normalized},
      {"Archive.tar.gz", "Archive.tar.zip", M::normalized},  // only the last extension goes
      {"Archive.tar.gz", "Archive", std::nullopt},
      {".profile", "profile", std::nullopt},
      {"2:Report", "Report", std::nullopt},
      {"Report.longextension", "Report", std::nullopt},
      {"Budget", "Report", std::nullopt},
      {"", "Report", std::nullopt},
      {"12 ", "12", M::exact},
      {"Cafe\u0301", "Caf\u00E9", M::exact},  // canonically equal
      {"Cafe\u0301 \u2014 Menu", "Caf\u00E9", M::normalized},
      {"1 Caf\u00E9.txt", "Cafe\u0301 \u2013 Draft", M::normalized},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.candidate) + " / " + c.target);
    EXPECT_EQ(matchWindowMenuTitle(c.candidate, c.target), c.expected);
  }
}

TEST(ActiveSpace, CandidatesAndTheirTests) {
  using Entry = platform::WindowListEntry;
  // The values that matter are the window number, the process, the layer, the alpha and the frame.
  // For process 5 only window 41 qualifies: 42 has alpha 0, 43 is on layer 25 and 44 has no
  // process.
  const std::vector<Entry> entries{
      Entry{41, 5, std::nullopt, 0, 1.0, Rect::make(10, 10, 300, 200), std::nullopt, true},
      Entry{42, 5, std::nullopt, 0, 0.0, Rect::make(500, 10, 300, 200), std::nullopt, true},  // transparent
      Entry{43, 5, std::nullopt, 25, std::nullopt, Rect::make(0, 0, 100, 20), std::nullopt, true},
      Entry{44, std::nullopt, std::nullopt, 0, std::nullopt, Rect::make(0, 0, 1, 1), std::nullopt, true},
      Entry{45, 6, std::nullopt, std::nullopt, std::nullopt, Rect::make(0, 0, 1, 1), std::nullopt, true},
  };
  EXPECT_TRUE(isWindowOnActiveSpace(entries, 5, 41, {}));
  EXPECT_FALSE(isWindowOnActiveSpace(entries, 5, 42, {}));
  EXPECT_FALSE(isWindowOnActiveSpace(entries, 5, 43, {}));
  // Window number 0 gives nothing to match, so the frame decides. A difference of 4 is accepted:
  // 14, 6, 296 and 204 match 10, 10, 300 and 200. The next line is off by 5 in x and fails.
  EXPECT_TRUE(isWindowOnActiveSpace(entries, 5, 0, Rect::make(14, 6, 296, 204)));
  EXPECT_FALSE(isWindowOnActiveSpace(entries, 5, 0, Rect::make(15, 10, 300, 200)));
  // With neither a number nor a frame, one qualifying window of the process is enough.
  EXPECT_TRUE(isWindowOnActiveSpace(entries, 5, 0, {}));
  EXPECT_FALSE(isWindowOnActiveSpace(entries, 6, 0, {}));  // its only entry has no layer
}

TEST(ActiveSpace, RaisedWindowIsEffectiveWhenFrontOnScreenAndFocused) {
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [
      {"title": "a", "number": 11, "frame": [[0, 0], [100, 100]]}, {"title": "b", "number": 12, "minimized": true},
      {"title": "c", "number": 13, "onActiveSpace": false}]},
      {"pid": 6, "name": "B", "windows": [{"title": "x", "number": 21}], "errors": {"copy:AXFocusedWindow": -25212,
       "copy:AXMainWindow": -25212}}]})");
  const auto app = desk.ax().application(5);
  EXPECT_TRUE(isRaisedWindowEffective(desk.sys, desk.window(5, "a"), app, 5, 11, {}, true));
  // The last argument tells whether the app is in front. When it is false the answer is no,
  // although this window passed the line before.
  EXPECT_FALSE(isRaisedWindowEffective(desk.sys, desk.window(5, "a"), app, 5, 11, {}, false));
  EXPECT_FALSE(isRaisedWindowEffective(desk.sys, desk.window(5, "b"), app, 5, 12, {}, true));  // minimised
  EXPECT_FALSE(isRaisedWindowEffective(desk.sys, desk.window(5, "c"), app, 5, 13, {}, true));  // another Space
  // On screen but another window has the focus.
  desk.ax().setAttribute(desk.window(5, "c"), "AXMain", platform::ax::Value(true));
  EXPECT_FALSE(isRaisedWindowEffective(desk.sys, desk.window(5, "a"), app, 5, 11, {}, true));
  // An app that reports neither a focused nor a main window counts as raised.
  EXPECT_TRUE(isRaisedWindowEffective(desk.sys, desk.window(6, "x"), desk.ax().application(6), 6, 21, {}, true));
}

TEST(ActiveSpace, RaiseCheckGivesWindowAndAppTheirTimeouts) {
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "a", "number": 11, "main": true}]}]})");
  auto recording = std::make_shared<kittest::RecordingAccessibility>(desk.sys.accessibility);
  desk.sys.accessibility = recording;
  const auto window = desk.window(5, "a");
  const auto app = desk.ax().application(5);
  // Drops whatever the lookups above recorded, so the list holds only the calls of the check
  // itself.
  recording->clear();
  EXPECT_TRUE(isRaisedWindowEffective(desk.sys, window, app, 5, 11, {}, true));
  // The window gets its timeout before AXMinimized is read, and the app gets its own before
  // AXFocusedWindow. AXMainWindow does not appear, because the app has already reported a focused
  // window.
  EXPECT_EQ(recording->calls(),
            (std::vector<std::string>{"timeout 0.25", "copy AXMinimized", "timeout 0.25", "copy AXFocusedWindow"}));
  // An app in the background is not checked at all.
  recording->clear();
  EXPECT_FALSE(isRaisedWindowEffective(desk.sys, window, app, 5, 11, {}, false));
  EXPECT_TRUE(recording->calls().empty());
}

namespace {

std::string windowMenuApp(const std::string& windowItems, const std::string& extraMenus = "") {
  return R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "Report"}, {"title": "Budget"}, {"title": "Notes"}],
      "menus": [{"title": "Apple", "items": []}, {"title": "A", "items": []}, {"title": "File", "items": [{"title": "Report"}]},
      {"title": "Window", "items": [)" +
         windowItems + "]}" + extraMenus + "]}]}";
}

// No item gives no title, so a single comparison in a test covers both an entry that was not found
// and a wrong one.
std::optional<std::string> titleOf(Desk& desk, const std::optional<platform::ax::Element>& item) {
  if (!item) return std::nullopt;
  platform::ax::Value value;
  desk.ax().copyAttribute(*item, "AXTitle", value);
  return value.as<std::string>();
}

}  // namespace

TEST(WindowMenuSearch, FindsTheEntryForATitle) {
  auto desk = Desk::fromJson(windowMenuApp(R"({"title": "Minimize", "key": "M"}, {"separator": true},
      {"title": "1 Report \u2014 Draft", "raises": "Report"}, {"title": "Budget.numbers", "raises": "Budget"},
      {"title": "Budget - Copy"}, {"title": "Notes", "enabled": false}, {"title": "Keyed", "key": "K"})"));
  auto clock = desk.clock;
  // Each search gets a new budget, so the time spent by one does not shorten the next. Time is
  // read from the desk's clock and not from the real one.
  auto budget = [clock] { return WindowReadBudget(1.0, 0.25, [clock] { return clock->now(); }); };
  const auto app = desk.ax().application(5);
  const auto read = reader(desk.sys);
  // File's exact "Report" comes from a menu scanned after Window (right to left) but is exact.
  EXPECT_EQ(titleOf(desk, findWindowMenuItem("Report", app, budget(), read)), "Report");
  // Two normalized matches in one menu: nothing.
  EXPECT_FALSE(findWindowMenuItem("Budget", app, budget(), read));
  EXPECT_FALSE(findWindowMenuItem("Notes", app, budget(), read));  // disabled
  EXPECT_FALSE(findWindowMenuItem("Keyed", app, budget(), read));  // has a key equivalent
  // Nothing is left of this title once its spaces are trimmed, so it must not match an entry.
  EXPECT_FALSE(findWindowMenuItem("  ", app, budget(), read));
  // A limit of 0 is spent from the start, so the entry found above is not found now.
  EXPECT_FALSE(findWindowMenuItem("Report", app, WindowReadBudget(0, 0.25, [clock] { return clock->now(); }), read));
}

TEST(WindowMenuSearch, WindowListEntries) {
  const std::string items = R"({"title": "Minimize", "key": "M", "modifiers": 0}, {"title": "Zoom"}, {"separator": true},
      {"title": "Report", "raises": "Report", "mark": "\u2713"}, {"title": "Budget", "raises": "Budget", "mark": "\u25C6"},
      {"title": "2 Notes.txt", "raises": "Notes"})";
  auto desk = Desk::fromJson(windowMenuApp(items));
  auto clock = desk.clock;
  auto budget = [clock] { return WindowReadBudget(1.0, 0.25, [clock] { return clock->now(); }); };
  const auto app = desk.ax().application(5);
  const auto read = reader(desk.sys);
  // The empty title in the list is passed over and the next one is tried. Budget's mark counts as
  // minimised, and the third argument lets such entries in.
  EXPECT_EQ(titleOf(desk, findWindowListMenuItem(app, {"", "Budget"}, true, false, budget(), read)), "Budget");
  EXPECT_FALSE(findWindowListMenuItem(app, {"Budget"}, false, false, budget(), read));  // minimised entries left out
  EXPECT_EQ(titleOf(desk, findWindowListMenuItem(app, {"Notes"}, false, false, budget(), read)), "2 Notes.txt");
  // No entry has this title. With the fourth argument true the search gives an entry all the same,
  // here Report; with false, on the next line, it gives nothing.
  EXPECT_EQ(titleOf(desk, findWindowListMenuItem(app, {"Elsewhere"}, false, true, budget(), read)), "Report");
  EXPECT_FALSE(findWindowListMenuItem(app, {"Elsewhere"}, false, false, budget(), read));

  // A menu whose "M" item needs Shift is no Window menu.
  auto shifted = Desk::fromJson(windowMenuApp(R"({"title": "Minimize", "key": "M", "modifiers": 1}, {"separator": true},
      {"title": "Report", "raises": "Report"})"));
  // The fourth argument is true as well, so not even a substitute entry may come back, nor may the
  // "Report" in the File menu be taken.
  EXPECT_FALSE(findWindowListMenuItem(shifted.ax().application(5), {"Report"}, true, true,
                                      WindowReadBudget(1.0, 0.25, [&] { return shifted.clock->now(); }), reader(shifted.sys)));
}

TEST(WindowMenuSearch, ScansTwelveMenusFromTheRightAndEightyItemsOfEach) {
  // `menus` menus after the Apple and app menus; the leftmost holds `fillers` plain items
  // ahead of the entries, the others one plain item each.
  auto desk = [](int menus, int fillers) {
    std::string target = R"({"title": "Minimize", "key": "M"}, {"separator": true})";
    for (int i = 0; i < fillers; ++i) target += R"(, {"title": "Filler )" + std::to_string(i) + R"("})";
    target += R"(, {"title": "Report", "raises": "Report"})";
    std::string json = R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "Report"}], "menus": [
        {"title": "Apple", "items": []}, {"title": "A", "items": []}, {"title": "Leftmost", "items": [)" + target + "]}";
    for (int m = 1; m < menus; ++m) json += R"(, {"title": "M)" + std::to_string(m) + R"(", "items": [{"title": "Plain"}]})";
    return Desk::fromJson(json + "]}]}");
  };
  struct Case {
    int menus, fillers;
    bool found;
  };
  // The entry is the leftmost menu's item number fillers + 3.
  const Case cases[] = {{12, 0, true}, {13, 0, false}, {1, 77, true}, {1, 78, false}, {12, 77, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.menus << " menus, " << c.fillers << " fillers");
    auto d = desk(c.menus, c.fillers);
    auto clock = d.clock;
    // The limit is wide, so that the number of menus and items decides the result and not the
    // time.
    auto budget = [clock] { return WindowReadBudget(10.0, 0.25, [clock] { return clock->now(); }); };
    const auto app = d.ax().application(5);
    const auto read = reader(d.sys);
    EXPECT_EQ(findWindowMenuItem("Report", app, budget(), read).has_value(), c.found);
    EXPECT_EQ(findWindowListMenuItem(app, {"Report"}, true, false, budget(), read).has_value(), c.found);
  }
}

TEST(WindowMenuSearch, ASpentBudgetEndsTheTwoSearchesDifferently) {
  // Every call costs 0.01 s. The exact entry is found after ten calls; the window-list search
  // reads the whole menu before matching and runs out of time inside it.
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "latency": 0.01, "windows": [{"title": "Report"}],
      "menus": [{"title": "Apple", "items": []}, {"title": "A", "items": []}, {"title": "File", "items": []},
      {"title": "Window", "items": [{"title": "Minimize", "key": "M"}, {"separator": true}, {"title": "Report", "raises": "Report"},
      {"title": "Budget"}, {"title": "Notes"}]}]}]})");
  auto clock = desk.clock;
  auto budget = [clock](double limit) { return WindowReadBudget(limit, 0.25, [clock] { return clock->now(); }); };
  const auto app = desk.ax().application(5);
  const auto read = reader(desk.sys);
  // Ten calls of 0.01 s take 0.10 s, just within 0.105; an eleventh would end at 0.11.
  EXPECT_EQ(titleOf(desk, findWindowMenuItem("Report", app, budget(0.105), read)), "Report");
  // With a whole second the window-list search does find the entry, so the empty result below
  // comes from the time limit.
  EXPECT_EQ(titleOf(desk, findWindowListMenuItem(app, {"Report"}, true, false, budget(1.0), read)), "Report");
  const double start = clock->now();
  // The fourth argument would allow a substitute entry, but a search that ran out of time must not
  // return one from a menu it has read only in part.
  EXPECT_FALSE(findWindowListMenuItem(app, {"Report"}, true, true, budget(0.105), read));
  // The search must also stop in time: eleven full calls would take 0.11 s and break this bound.
  // The 1e-6 allows for rounding in the clock's sums.
  EXPECT_LE(clock->now() - start, 0.105 + 1e-6);
}

TEST(VerifiedRaise, EndToEndFallsBackToTheWindowMenu) {
  // The app accepts neither step of the direct raise; its Window menu brings the window forward.
  auto desk = Desk::fromJson(windowMenuApp(R"({"title": "Minimize", "key": "M"}, {"separator": true},
      {"title": "Report", "raises": "Report"}, {"title": "Budget", "raises": "Budget"})") );
  CapturedRaiseLog log;
  const auto budgetWindow = desk.window(5, "Budget");
  // Both errors are set on this one window, so the direct raise fails twice and the log line shows
  // -25200 for both codes.
  desk.model->setNodeError(*desk.model->window(5, "Budget"), "set:AXMain", -25200);
  desk.model->setNodeError(*desk.model->window(5, "Budget"), "perform:AXRaise", -25200);
  const auto app = desk.ax().application(5);
  // Taken from the model, so the check can find the window by its number and needs no frame.
  const std::uint32_t number = desk.model->node(*desk.model->window(5, "Budget"))->windowNumber;
  const auto outcome = performRaiseWithFallback(
      true, [&] { return raiseWithCodes(desk.sys, budgetWindow, false); }, [&] { desk.sys.workspace->application(5)->activate(); },
      [] {},
      [&] {
        // There may be no app in front, so the pointer is tested before pid() is called on it.
        const bool front = desk.sys.workspace->frontmostApplication() && desk.sys.workspace->frontmostApplication()->pid() == 5;
        return isRaisedWindowEffective(desk.sys, budgetWindow, app, 5, number, {}, front);
      },
      [&]() -> std::optional<bool> {
        auto clock = desk.clock;
        const auto item = findWindowListMenuItem(app, {"Budget"}, true, false, WindowReadBudget(0.5, 0.25, [clock] { return clock->now(); }),
                                                 reader(desk.sys));
        // Finding no entry is reported as no value, which leads to activate-only. A press that
        // fails comes back as false instead and still counts as the menu fallback.
        if (!item) return std::nullopt;
        return perform(desk.sys, *item, "AXPress", 0.25f);
      });
  EXPECT_EQ(outcome.path, "ax");
  // effective keeps the result of the check after the direct raise. A fallback that works does not
  // change it and shows up in fallbackSucceeded.
  EXPECT_FALSE(outcome.effective);
  EXPECT_EQ(outcome.fallback, "window-menu");
  EXPECT_EQ(outcome.fallbackSucceeded, true);
  // Asks the model itself, because the outcome and the log line tell only what the press reported,
  // not which window came forward.
  EXPECT_EQ(desk.model->app(5)->mainWindow, *desk.model->window(5, "Budget"));
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0], "window raise: path=ax mainCode=-25200 raiseCode=-25200 effective=false fallback=window-menu fallbackOk=true");
}
