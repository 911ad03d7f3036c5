/*
 * Exercises reading an app's window list within a time budget, acting on single windows, and
 * watching an app for window changes. The reader tests run on TestApp, a table of attributes whose
 * reads advance a fake clock, so elapsed time is exact and nothing sleeps. The action and watching
 * tests run on a simulated Desk, where changes made through its model queue notifications that
 * reach a handler only once the main loop runs. The last test swaps in a real run loop on its own
 * thread and checks the same stop rules while several threads make changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "Platform/PlatformTestSupport.hpp"
#include "QuaymateKit/WindowAccess.hpp"
#include "RecordingAccessibility.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

using namespace quaymatekit;
using platform::ax::Value;
using platformtest::Desk;

namespace {

// Elements of the generic reader tests: a name; attributes live in a table keyed by it.
struct TestElement {
  // The defaulted comparison compares the pointers, not the texts, so two elements built from the
  // same name are unequal. Attribute lookup goes through the text instead, so either of them finds
  // the same entries.
  std::shared_ptr<std::string> name;
  bool operator==(const TestElement&) const = default;
};
using TestValue = platform::ax::BasicValue<TestElement>;

// Stands in for an app and its clock at once: reads move now forward, and a budget built on now
// sees that time pass.
struct TestApp {
  double now = 0;
  double costPerCall = 0.01;
  std::map<std::pair<std::string, std::string>, TestValue> attributes;
  std::map<std::pair<std::string, std::string>, double> costs;  // per element and attribute
  int calls = 0;

  TestElement element(const std::string& name) { return TestElement{std::make_shared<std::string>(name)}; }
  // Answers one attribute read the way a slow app would. The call is counted first, so calls
  // includes those that time out or find nothing, and a missing attribute still costs its full
  // time.
  std::optional<TestValue> read(const TestElement& e, std::string_view attribute, float timeout) {
    ++calls;
    const auto key = std::make_pair(*e.name, std::string(attribute));
    // count comes first because operator[] would insert a zero cost for an unknown key and make
    // later reads of it free.
    const double cost = costs.count(key) ? costs[key] : costPerCall;
    // A cost equal to the timeout still succeeds; only a longer one is cut off, and then the clock
    // moves by the timeout rather than by the cost.
    if (cost > timeout) {
      now += timeout + 1e-6;  // a call that times out takes at least its timeout
      return std::nullopt;
    }
    now += cost;
    auto found = attributes.find(key);
    if (found == attributes.end()) return std::nullopt;
    return found->second;
  }
  // Fills in the seven attributes the reader asks of a window. The timing tests count on that
  // number, and the frame tests on position 1, 2 and size 3, 4.
  void window(const std::string& name, const std::string& title, const std::string& subrole = "AXStandardWindow") {
    attributes[{name, "AXRole"}] = std::string("AXWindow");
    attributes[{name, "AXSubrole"}] = subrole;
    attributes[{name, "AXTitle"}] = title;
    attributes[{name, "AXMinimized"}] = false;
    attributes[{name, "AXMain"}] = false;
    attributes[{name, "AXPosition"}] = vidoduro::Point{1, 2};
    attributes[{name, "AXSize"}] = vidoduro::Size{3, 4};
  }
  // Replaces the app's window list. The order given here is the order in which windows are read
  // and returned, and a name may be listed without having a full set of attributes.
  void list(const std::vector<std::string>& names) {
    std::vector<TestElement> elements;
    for (const auto& n : names) elements.push_back(TestElement{std::make_shared<std::string>(n)});
    attributes[{"app", "AXWindows"}] = elements;
  }
  // Lists the windows and keeps only their titles. The budget starts at the current value of now,
  // so a second call on the same app gets a fresh limit however much time the first one used.
  std::vector<std::string> titles(bool includeUntitled, double limit = 1.0, int maxWindows = 64) {
    const WindowReadBudget budget(limit, 0.25, [this] { return now; });
    // this-> is required: inside its own initialiser the plain name read means this local
    // variable, not the member function.
    auto read = [this](const TestElement& e, std::string_view a, float t) { return this->read(e, a, t); };
    std::vector<std::string> out;
    for (const auto& w : WindowAccess::readWindows(element("app"), includeUntitled, budget, maxWindows, read)) out.push_back(w.title);
    return out;
  }
};

}  // namespace

// The timeout is the smaller of the 0.25 s cap and the time left: with 0.9 s of 1 s gone, 0.1 s
// remains. At the deadline or past it there is no timeout at all, rather than a zero or negative
// one.
TEST(WindowReadBudget, TimeoutIsThePerCallLimitOrTheTimeLeft) {
  struct Case {
    double limit, elapsed;
    std::optional<float> timeout;
  };
  const Case cases[] = {
      {1.0, 0.0, 0.25f}, {1.0, 0.9, 0.1f}, {1.0, 1.0, std::nullopt}, {1.0, 1.5, std::nullopt}, {0.0, 0.0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limit << " s, " << c.elapsed << " s gone");
    // Starting at 100 instead of 0 shows that the deadline is a point on the clock, not a
    // duration.
    double now = 100;
    const WindowReadBudget budget(c.limit, 0.25, [&] { return now; });
    EXPECT_EQ(budget.deadline, 100 + c.limit);
    now += c.elapsed;
    const auto timeout = budget.timeout();
    ASSERT_EQ(timeout.has_value(), c.timeout.has_value());
    if (timeout) {
      EXPECT_NEAR(*timeout, *c.timeout, 1e-6);
    }
  }
  // Without a clock of its own the budget runs on the process uptime.
  const double before = vidoduro::dispatch::UptimeClock::shared().now();
  const WindowReadBudget uptime(1.0, 0.25);
  // The uptime clock moves between these statements, so the deadline is bracketed by a reading
  // taken before the budget was built and one taken after, each plus the 1 s limit.
  EXPECT_GE(uptime.deadline, before + 1.0);
  EXPECT_LE(uptime.deadline, vidoduro::dispatch::UptimeClock::shared().now() + 1.0);
}

// w2 is dropped for its subrole and w6 for its role, while w4 depends on includeUntitled. The line
// separator and the bell character in w5 vanish from its title without leaving a space.
TEST(ReadWindows, KeepsStandardWindowsAndDialogsAndHonoursUntitled) {
  TestApp app;
  app.window("w1", "Report");
  app.window("w2", "Palette", "AXFloatingWindow");
  app.window("w3", "Confirm", "AXDialog");
  app.window("w4", "");
  app.window("w5", "Sheet\u2028Title\u0007");
  app.attributes[{"w6", "AXRole"}] = std::string("AXGroup");  // not a window: no subrole read
  app.attributes[{"w6", "AXSubrole"}] = std::string("AXStandardWindow");
  app.attributes[{"w6", "AXTitle"}] = std::string("Group");
  app.list({"w1", "w2", "w3", "w4", "w5", "w6"});
  EXPECT_EQ(app.titles(true), (std::vector<std::string>{"Report", "Confirm", "", "SheetTitle"}));
  EXPECT_EQ(app.titles(false), (std::vector<std::string>{"Report", "Confirm", "SheetTitle"}));
  // The cap counts listed windows before filtering: with 2, only w1 and w2 are looked at, w2 is
  // dropped as a palette, and Confirm is not reached although only one window was kept.
  EXPECT_EQ(app.titles(true, 1.0, 2), (std::vector<std::string>{"Report"}));
}

// A wrong or missing attribute must not lose the window. Flags fall back to false, and the frame
// is all or nothing: one bad half empties both, so a good position is not kept beside an unusable
// size.
TEST(ReadWindows, ReportsStateAndFrameAsRead) {
  using vidoduro::Point;
  using vidoduro::Rect;
  using vidoduro::Size;
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::optional<TestValue>>> changes;  // nothing: attribute missing
    bool minimized, main;
    Rect frame;
  };
  const Case cases[] = {
      {"as read", {{"AXMinimized", true}, {"AXMain", true}}, true, true, Rect{Point{1, 2}, Size{3, 4}}},
      {"flags that are no Booleans are false", {{"AXMinimized", std::int64_t{1}}, {"AXMain", std::string("yes")}}, false, false,
       Rect{Point{1, 2}, Size{3, 4}}},
      {"missing flags are false", {{"AXMinimized", std::nullopt}, {"AXMain", std::nullopt}}, false, false, Rect{Point{1, 2}, Size{3, 4}}},
      {"a position that is no point", {{"AXPosition", Size{1, 2}}}, false, false, Rect{}},
      {"a size that is no size", {{"AXSize", Point{3, 4}}}, false, false, Rect{}},
      {"no size", {{"AXSize", std::nullopt}}, false, false, Rect{}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestApp app;
    app.window("w1", "Report");
    for (const auto& [attribute, value] : c.changes) {
      // An empty optional removes the attribute, which the reader sees as a failed read; a value
      // overwrites it, possibly with one of the wrong type.
      if (value) {
        app.attributes[{"w1", attribute}] = *value;
      } else {
        app.attributes.erase({"w1", attribute});
      }
    }
    app.list({"w1"});
    const WindowReadBudget budget(1, 0.25, [&] { return app.now; });
    const auto windows = WindowAccess::readWindows(app.element("app"), true, budget, 64,
                                                   [&](const TestElement& e, std::string_view a, float t) { return app.read(e, a, t); });
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].isMinimized, c.minimized);
    EXPECT_EQ(windows[0].isMain, c.main);
    EXPECT_EQ(windows[0].frame, c.frame);
  }
}

// The text is 300 bytes long. Alone, it is cut at exactly 200 bytes, or 100 characters. With a
// leading "a", 99 characters bring it to 199 bytes and the next would end at 201, so the title
// stops at 199 instead of splitting a character.
TEST(ReadWindows, TitlesAreClippedTo200BytesOnAScalarBoundary) {
  std::string accented;
  for (int i = 0; i < 150; ++i) accented += "\u00E9";  // 2 bytes each
  TestApp app;
  app.window("w1", accented);
  app.window("w2", "a" + accented);
  app.list({"w1", "w2"});
  const auto titles = app.titles(true);
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], accented.substr(0, 200));
  EXPECT_EQ(titles[1], "a" + accented.substr(0, 198));
}

// With a limit of 0 the deadline equals the current time, so there is no timeout to give even the
// first read, and the window list itself is not fetched.
TEST(ReadWindows, SpentBudgetMakesNoCall) {
  TestApp app;
  app.window("w1", "Report");
  app.list({"w1"});
  EXPECT_TRUE(app.titles(true, 0).empty());
  EXPECT_EQ(app.calls, 0);
}

TEST(ReadWindows, UnreadablePositionGivesZeroFrame) {
  TestApp app;
  app.window("w1", "Report");
  app.attributes.erase({"w1", "AXPosition"});
  app.list({"w1"});
  const WindowReadBudget budget(1, 0.25, [&] { return app.now; });
  const auto windows = WindowAccess::readWindows(app.element("app"), true, budget, 64,
                                                 [&](const TestElement& e, std::string_view a, float t) { return app.read(e, a, t); });
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].frame, vidoduro::Rect{});
  // The result carries the element it was read from, so a caller can act on that window later.
  EXPECT_EQ(*windows[0].element.name, "w1");
}

TEST(ReadWindows, BudgetRunningOutOnTheThirdWindowsSizeKeepsTheFirstTwo) {
  TestApp app;
  for (const char* w : {"w1", "w2", "w3", "w4"}) app.window(w, w);
  app.list({"w1", "w2", "w3", "w4"});
  // 1 list read + 2 * 7 reads + 6 reads of w3 = 21 calls of 0.01 s before w3's size; the size
  // read then outlasts the budget.
  app.costs[{"w3", "AXSize"}] = 5;
  // By then 0.21 s are used and about 0.005 s remain, so the size read times out and spends the
  // budget. A size that is merely missing would leave w3 in the list with an empty frame; running
  // out of budget drops the unfinished w3 and ends the listing before w4.
  EXPECT_EQ(app.titles(true, 0.215), (std::vector<std::string>{"w1", "w2"}));
  // The allowance covers the extra microsecond that a timed-out read adds, plus the rounding of
  // the timeout to float.
  EXPECT_LE(app.now, 0.215 + 2e-6);
}

// A listing takes one call for the list and seven per window, so the fast app needs 29. At 0.2 s a
// call, five calls use up the second before the first window is complete. A window with 0.3 s
// latency is given up after two timeouts of 0.25 s. In the last case a and b end at 0.15 s, c at
// 0.65 s, and d gets 0.25 s and then only the remaining 0.1 s, so e is not reached.
TEST(ReadWindowsAgainstSimulation, HungOrSlowAppsNeverStallPastTheBudget) {
  struct Case {
    const char* label;
    const char* latencies;  // app latency and the latency of the third window
    std::size_t windows;
    double elapsed;
  };
  // Per-call timeout 0.25 s, budget 1 s, 4 windows.
  const Case cases[] = {
      {"fast app lists all", R"("latency": 0.001)", 4, 4 * 7 * 0.001 + 0.001},
      {"hung app lists none", R"("hung": true)", 0, 0.25},
      {"slow app lists what fit", R"("latency": 0.2)", 0, 1.0},
      {"a window that does not answer is skipped", R"("latency": 0.01, "windows": [{"title": "a"}, {"title": "b"},
          {"title": "c", "latency": 0.3}, {"title": "d"}])", 3, 0.01 + 21 * 0.01 + 0.5},
      {"windows that do not answer end the listing at the budget", R"("latency": 0.01, "windows": [{"title": "a"},
          {"title": "b"}, {"title": "c", "latency": 0.3}, {"title": "d", "latency": 0.3}, {"title": "e"}])", 2, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string json = R"({"apps": [{"pid": 5, )" + std::string(c.latencies);
    // Cases that bring their own windows keep them; the others get four plain ones. Adding both
    // would put the key into the JSON object twice.
    if (std::string(c.latencies).find("windows") == std::string::npos) {
      json += R"(, "windows": [{"title": "a"}, {"title": "b"}, {"title": "c"}, {"title": "d"}])";
    }
    json += "}]}";
    auto desk = Desk::fromJson(json);
    const double start = desk.clock->now();
    auto clock = desk.clock;
    const WindowReadBudget budget(1.0, 0.25, [clock] { return clock->now(); });
    // The same readWindows as in the tests above, now with the real element type and the reader
    // built on the platform services.
    const auto windows = WindowAccess::readWindows(desk.ax().application(5), true, budget, 64, WindowAccess::reader(desk.sys));
    EXPECT_EQ(windows.size(), c.windows);
    EXPECT_NEAR(desk.clock->now() - start, c.elapsed, 1e-6);
  }
}

// The first code comes from setting AXMain, the second from the raise action. Window a is
// minimised and the flag passed is false, yet it is restored, because raising looks up the
// minimised state itself.
TEST(WindowActions, RaiseReportsBothCodesAndUnminimises) {
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [
      {"title": "a", "minimized": true}, {"title": "b", "errors": {"set:AXMain": -25204}}]}]})");
  const auto a = desk.window(5, "a");
  const auto codes = WindowAccess::raiseWithCodes(desk.sys, a, false);
  EXPECT_EQ(codes, (WindowAccess::RaiseCodes{0, 0}));
  EXPECT_FALSE(desk.model->node(*desk.model->window(5, "a"))->minimized);
  // Only the raise action succeeds: still a raise.
  const auto b = desk.window(5, "b");
  EXPECT_EQ(WindowAccess::raiseWithCodes(desk.sys, b, false), (WindowAccess::RaiseCodes{-25204, 0}));
  EXPECT_TRUE(WindowAccess::raise(desk.sys, b, false));
  desk.model->setNodeError(*desk.model->window(5, "b"), "perform:AXRaise", -25205);
  // With setting AXMain and the raise action both failing, nothing has worked and raise reports
  // false.
  EXPECT_FALSE(WindowAccess::raise(desk.sys, b, false));
}

// The recorded calls are compared as a whole list, so an added, missing or reordered call fails
// the case. Passing true to raiseWithCodes skips the AXMinimized read and clears the attribute at
// once; passing false reads it first and clears it only if the window is minimised.
TEST(WindowActions, DirectActionsSetTheirTimeoutBeforeTheirCalls) {
  struct Case {
    const char* label;
    std::function<void(const platform::Services&, const platform::ax::Element& window)> act;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"frontmost", [](auto& sys, auto&) { WindowAccess::makeFrontmost(sys, 5); }, {"timeout 0.25", "set AXFrontmost"}},
      {"raise", [](auto& sys, auto& w) { WindowAccess::raiseWithCodes(sys, w, false); },
       {"timeout 0.25", "copy AXMinimized", "set AXMain", "perform AXRaise"}},
      {"raise with unminimise", [](auto& sys, auto& w) { WindowAccess::raiseWithCodes(sys, w, true); },
       {"timeout 0.25", "set AXMinimized", "set AXMain", "perform AXRaise"}},
      {"minimise sets no timeout", [](auto& sys, auto& w) { WindowAccess::setMinimized(sys, w, true); }, {"set AXMinimized"}},
      {"close", [](auto& sys, auto& w) { WindowAccess::close(sys, w); }, {"copy AXCloseButton", "timeout 0.25", "perform AXPress"}},
      {"watch", [](auto& sys, auto&) { WindowAccess::observeWindows(sys, 5, [] {}); }, {"timeout 0.25"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "w"}]}]})");
    // The recorder wraps the desk's own accessibility service, so calls are noted and still take
    // effect on the model.
    auto recording = std::make_shared<kittest::RecordingAccessibility>(desk.sys.accessibility);
    desk.sys.accessibility = recording;
    const auto window = desk.window(5, "w");
    // Clearing after the window lookup leaves only the calls of the action itself in the record.
    recording->clear();
    c.act(desk.sys, window);
    EXPECT_EQ(recording->calls(), c.calls);
  }
  // A minimised window is unminimised before the raise; a window without a close button is
  // left alone.
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "m", "minimized": true},
      {"title": "b", "unreadable": ["AXCloseButton"]}]}]})");
  auto recording = std::make_shared<kittest::RecordingAccessibility>(desk.sys.accessibility);
  desk.sys.accessibility = recording;
  const auto minimized = desk.window(5, "m");
  const auto buttonless = desk.window(5, "b");
  recording->clear();
  WindowAccess::raiseWithCodes(desk.sys, minimized, false);
  EXPECT_EQ(recording->calls(),
            (std::vector<std::string>{"timeout 0.25", "copy AXMinimized", "set AXMinimized", "set AXMain", "perform AXRaise"}));
  recording->clear();
  // When the close button cannot be read, close ends there: no timeout is set, nothing is pressed
  // and the window stays.
  WindowAccess::close(desk.sys, buttonless);
  EXPECT_EQ(recording->calls(), std::vector<std::string>{"copy AXCloseButton"});
  EXPECT_TRUE(desk.model->window(5, "b"));
}

TEST(WindowActions, MinimiseCloseAndFrontmost) {
  auto desk = Desk::standard();
  const auto ideas = desk.window(501, "Ideas");
  WindowAccess::setMinimized(desk.sys, ideas, true);
  EXPECT_TRUE(desk.model->node(*desk.model->window(501, "Ideas"))->minimized);
  WindowAccess::setMinimized(desk.sys, ideas, false);
  EXPECT_FALSE(desk.model->node(*desk.model->window(501, "Ideas"))->minimized);
  WindowAccess::close(desk.sys, ideas);
  EXPECT_FALSE(desk.model->window(501, "Ideas"));
  WindowAccess::makeFrontmost(desk.sys, 502);
  EXPECT_EQ(desk.model->frontmost(), 502);
  // A hung app: each action waits at most its 0.25 s timeout.
  const double before = desk.clock->now();
  // App 503 does not answer. The call returns after its timeout, and 502, brought to the front
  // just before, stays there.
  WindowAccess::makeFrontmost(desk.sys, 503);
  EXPECT_NEAR(desk.clock->now() - before, 0.25, 1e-6);
  EXPECT_EQ(desk.model->frontmost(), 502);
}

// The handler runs from the main loop, not from the call that changes the model, which is why the
// count is still 0 right after the window is added and moves only after runUntilIdle.
TEST(WindowWatching, FiresOnTheMainLoopForAppAndLaterWindows) {
  auto desk = Desk::standard();
  int fired = 0;
  std::thread::id firedOn;
  auto stop = WindowAccess::observeWindows(desk.sys, 501, [&] {
    ++fired;
    firedOn = std::this_thread::get_id();
    EXPECT_TRUE(desk.mainLoop->isCurrent());
  });
  ASSERT_TRUE(stop);
  EXPECT_EQ(desk.model->liveObserverCount(), 1u);
  const auto created = desk.model->addWindow(501, {"Fresh", {}});
  EXPECT_EQ(fired, 0);
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 1);
  // Title changes and destruction are told only to registrations on the window itself: the
  // watch adds them for windows created while it runs.
  desk.model->setWindowTitle(created, "Renamed");
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 2);
  desk.model->destroyWindow(created);
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 3);
  // This window existed before the watch began, so its title changes go unreported. It gets its
  // old title back because a later step looks it up by that title.
  desk.model->setWindowTitle(*desk.model->window(501, "Ideas"), "Older window");
  desk.model->setWindowTitle(*desk.model->window(501, "Older window"), "Ideas");
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 3);
  // Minimising reaches the app's registration.
  desk.ax().setAttribute(desk.window(501, "Ideas"), "AXMinimized", platform::ax::Value(true));
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 4);
  const int beforeMove = fired;
  desk.model->moveWindow(created, {5, 5});  // not watched
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, beforeMove);
  stop();
}

// Stopping must also cover notifications that are already queued: the window is added before the
// stop, but the loop runs after it. The second stop call must do nothing.
TEST(WindowWatching, StopTearsDownOnceAndSilencesQueuedNotifications) {
  auto desk = Desk::standard();
  int fired = 0;
  auto stop = WindowAccess::observeWindows(desk.sys, 501, [&] { ++fired; });
  ASSERT_TRUE(stop);
  desk.model->addWindow(501, {"Queued", {}});  // queued on the main loop, not yet run
  stop();
  stop();
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);
  desk.model->addWindow(501, {"Later", {}});
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 0);
}

TEST(WindowWatching, AHandlerMayStopItsOwnWatch) {
  auto desk = Desk::standard();
  int fired = 0;
  // Declared before the watch is made so that the handler can capture it by reference. That works
  // because the handler first runs in runUntilIdle, after the assignment.
  std::function<void()> stop;
  stop = WindowAccess::observeWindows(desk.sys, 501, [&] {
    ++fired;
    stop();
  });
  ASSERT_TRUE(stop);
  // Both notifications are queued before the loop runs. The first one stops the watch from inside
  // its own handler, and the second must then find it silent, so the count ends at 1.
  desk.model->addWindow(501, {"One", {}});
  desk.model->addWindow(501, {"Two", {}});
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);
}

TEST(WindowWatching, ReleasingTheStopFunctionTearsDownAndOtherThreadsDeferToTheMainLoop) {
  auto desk = Desk::standard();
  int fired = 0;
  {
    // Letting the returned function go out of scope ends the watch just as calling it does. On
    // this thread the observer is gone at once, without a run of the loop.
    auto stop = WindowAccess::observeWindows(desk.sys, 501, [&] { ++fired; });
    ASSERT_TRUE(stop);
  }
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);

  auto stop = WindowAccess::observeWindows(desk.sys, 502, [&] { ++fired; });
  ASSERT_TRUE(stop);
  std::thread([&] { stop(); }).join();
  // The handler is silenced at once; the source is removed when the main loop runs.
  EXPECT_EQ(desk.model->liveObserverCount(), 1u);
  // The observer is still registered here, so this change tests the silenced handler rather than
  // the removal.
  desk.model->addWindow(502, {"After stop", {}});
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);
}

// App 503 is hung and 777 does not exist. Both give an empty function, and the failed attempts
// leave no observer behind.
TEST(WindowWatching, NoWatchForAHungOrMissingApp) {
  auto desk = Desk::standard();
  EXPECT_FALSE(WindowAccess::observeWindows(desk.sys, 503, [] {}));
  EXPECT_FALSE(WindowAccess::observeWindows(desk.sys, 777, [] {}));
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);
  // An already registered window-created notification is no failure.
  const std::vector<std::string_view> twice{"AXWindowCreated", "AXWindowCreated"};
  // This overload takes the names to register. The second AXWindowCreated is refused as a
  // duplicate, and the watch is still returned.
  auto stop = WindowAccess::observeWindows(desk.sys, 501, twice, [] {});
  EXPECT_TRUE(stop);
}

TEST(WindowWatching, WatchesTheSixNotificationsInOrder) {
  // The names are the platform's own texts; the simulation shares the constants, so only a
  // literal comparison catches a misspelling.
  const std::vector<std::string_view> expected{"AXWindowCreated",       "AXUIElementDestroyed",   "AXTitleChanged",
                                               "AXWindowMiniaturized",  "AXWindowDeminiaturized", "AXFocusedWindowChanged"};
  EXPECT_EQ(std::vector<std::string_view>(WindowAccess::windowNotifications.begin(), WindowAccess::windowNotifications.end()),
            expected);
}

// Failing to register for new windows means no watch, with the already registered answer as the
// exception. Errors on the other notifications are tolerated: in the last case two of them fail
// and a new window still fires the handler once.
TEST(WindowWatching, OnlyTheWindowCreatedRegistrationDecides) {
  struct Case {
    const char* errors;
    bool watches;
    int firedOnNewWindow;
  };
  // A forced "already registered" answer leaves nothing registered, so that watch stays quiet.
  const Case cases[] = {
      {R"({"observe:AXWindowCreated": -25200})", false, 0},
      {R"({"observe:AXWindowCreated": -25204})", false, 0},
      {R"({"observe:AXWindowCreated": -25209})", true, 0},
      {R"({"observe:AXTitleChanged": -25200, "observe:AXUIElementDestroyed": -25204})", true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errors);
    auto desk = Desk::fromJson(std::string(R"({"apps": [{"pid": 5, "name": "A", "windows": [{"title": "a"}], "errors": )") + c.errors +
                               "}]}");
    int fired = 0;
    auto stop = WindowAccess::observeWindows(desk.sys, 5, [&] { ++fired; });
    EXPECT_EQ(static_cast<bool>(stop), c.watches);
    EXPECT_EQ(desk.model->liveObserverCount(), c.watches ? 1u : 0u);
    // A refused watch returns an empty function, so there is nothing to call below.
    if (!stop) continue;
    desk.model->addWindow(5, {"b", {}});
    desk.mainLoop->runUntilIdle();
    EXPECT_EQ(fired, c.firedOnNewWindow);
    stop();
  }
}

// Three threads each create, rename and destroy 20 windows while a fourth stops the watch. How
// often the handler fires depends on timing, so only the fixed rules are checked: it runs on the
// main loop alone, and after the stop it stays silent and no observer is left.
TEST(WindowWatching, RealMainLoopWithChangesAndStopFromOtherThreads) {
  auto desk = Desk::standard();
  auto mainLoop = std::make_shared<vidoduro::dispatch::RunLoop>();
  // Must be replaced before observeWindows, so that the watch delivers to this loop and defers its
  // removal to it.
  desk.sys.mainLoop = mainLoop;
  std::thread mainThread([&] { mainLoop->run(); });
  std::atomic<int> fired{0};
  std::atomic<bool> offMain{false};
  auto stop = WindowAccess::observeWindows(desk.sys, 501, [&] {
    if (!mainLoop->isCurrent()) offMain = true;
    fired.fetch_add(1);
  });
  ASSERT_TRUE(stop);
  std::vector<std::thread> changers;
  for (int t = 0; t < 3; ++t) {
    // t is captured by value because the loop goes on changing it while the threads run.
    changers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        const auto id = desk.model->addWindow(501, {"W" + std::to_string(t) + "-" + std::to_string(i), {}});
        desk.model->setWindowTitle(id, "Renamed");
        desk.model->destroyWindow(id);
      }
    });
  }
  std::thread stopper([&] { stop(); });
  for (auto& c : changers) c.join();
  stopper.join();
  // Let the loop finish the queued removal, then end it.
  mainLoop->sync([] {});
  mainLoop->stop();
  mainThread.join();
  EXPECT_FALSE(offMain.load());
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);
  const int settled = fired.load();
  desk.model->addWindow(501, {"After", {}});
  // The loop's thread has ended, so anything the new window might have queued is run here; the
  // count must still not move.
  mainLoop->runPending();
  EXPECT_EQ(fired.load(), settled);
}
