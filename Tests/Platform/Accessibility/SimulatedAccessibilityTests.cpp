/*
 * Exercises the simulated accessibility service through the interface that real callers use, with
 * a Desk supplying the model of apps and windows, the clock and the main run loop. Tests change
 * the model or call the service, then check both the returned code and the resulting state. Time
 * is read from the desk's clock, so timeouts can be compared exactly, and notifications show up
 * only after the desk's main loop has run. Each test builds its own desk, so nothing carries over
 * between them.
 */
#include <gtest/gtest.h>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/PlatformTestSupport.hpp"

using namespace platform;
using namespace platform::ax;
using platformtest::Desk;

namespace {

// Reads an attribute as a T. An empty result can mean a failed call or a value of another type;
// pass `code` to tell the two apart.
template <class T>
std::optional<T> get(Accessibility& ax, const Element& e, std::string_view attribute, Code* code = nullptr) {
  Value value;
  const Code c = ax.copyAttribute(e, attribute, value);
  if (code) *code = c;
  return c == code::success ? value.as<T>() : std::nullopt;
}

}  // namespace

TEST(SimulatedAccessibility, AnswersTheTreeOfAnApp) {
  auto desk = Desk::standard();
  auto& ax = desk.ax();
  const Element app = ax.application(501);
  EXPECT_EQ(get<std::string>(ax, app, name::role), "AXApplication");
  const auto windows = get<ElementList>(ax, app, name::windows);
  ASSERT_TRUE(windows);
  // Asserted, not merely expected, because the lines below index into the list up to 3.
  ASSERT_EQ(windows->size(), 5u);
  EXPECT_EQ(get<std::string>(ax, (*windows)[0], name::title), "Shopping");
  EXPECT_EQ(get<std::string>(ax, (*windows)[3], name::subrole), "AXFloatingWindow");
  EXPECT_EQ(get<vidoduro::Point>(ax, (*windows)[1], name::position), (vidoduro::Point{200, 120}));
  EXPECT_EQ(get<bool>(ax, (*windows)[0], name::main), true);
  // Two references to one window are the same element.
  EXPECT_EQ(get<Element>(ax, app, name::focusedWindow), (*windows)[0]);
  EXPECT_FALSE((*windows)[0] == (*windows)[1]);
  Pid pid = 0;
  EXPECT_EQ(ax.processId((*windows)[2], pid), code::success);
  EXPECT_EQ(pid, 501);
  Code c;
  // An unknown attribute is reported by its own code, which shows that the empty answer is not
  // just a type mismatch.
  EXPECT_FALSE(get<std::string>(ax, (*windows)[0], "AXNoSuchThing", &c));
  EXPECT_EQ(c, code::attributeUnsupported);
}

TEST(SimulatedAccessibility, SlowCallsFailAtTheMessagingTimeoutOnTheClock) {
  auto desk = Desk::standard();
  auto& ax = desk.ax();
  struct Case {
    const char* label;
    Pid pid;
    float timeout;  // 0: the system-wide default
    double latency;
    Code expected;
    double elapsed;
  };
  // The time spent is the smaller of latency and timeout: 0.4 against 0.25 fails after 0.25. A
  // hung app uses up its whole timeout, 6 seconds by default, while a missing process fails
  // without waiting.
  const Case cases[] = {
      {"fast app", 501, 0.25f, 0.01, code::success, 0.01},
      {"slower than its timeout", 501, 0.25f, 0.4, code::cannotComplete, 0.25},
      {"hung app under the default", 503, 0, 0, code::cannotComplete, 6.0},
      {"hung app under its own timeout", 503, 0.02f, 0, code::cannotComplete, 0.02},
      {"no such process", 777, 0.25f, 0, code::cannotComplete, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The rows share one desk, so a latency set here lasts into later rows; 0 leaves the app as it
    // is.
    if (c.latency > 0) desk.model->setAppLatency(c.pid, c.latency);
    const Element app = ax.application(c.pid);
    ASSERT_EQ(ax.setMessagingTimeout(app, c.timeout), code::success);
    const double before = desk.clock->now();
    Value value;
    EXPECT_EQ(ax.copyAttribute(app, name::title, value), c.expected);
    EXPECT_NEAR(desk.clock->now() - before, c.elapsed, 1e-6);
  }
  EXPECT_EQ(ax.setMessagingTimeout(ax.application(501), -1), code::illegalArgument);
}

TEST(SimulatedAccessibility, SystemWideTimeoutIsEveryElementsDefault) {
  auto desk = Desk::standard();
  auto& ax = desk.ax();
  ASSERT_EQ(ax.setMessagingTimeout(ax.systemWide(), 1.0f), code::success);
  const double before = desk.clock->now();
  // App 503 hangs and has no timeout of its own here, so the read gives up after the system-wide 1
  // second instead of the default 6.
  EXPECT_FALSE(get<std::string>(ax, ax.application(503), name::title));
  EXPECT_NEAR(desk.clock->now() - before, 1.0, 1e-6);
}

TEST(SimulatedAccessibility, WindowsFollowSettersAndActions) {
  // One has a minimum size to test clamping. Two carries an error for setting AXMain, which makes
  // that call fail below although the value is valid.
  auto desk = Desk::fromJson(R"({"apps": [{"pid": 7, "name": "A", "windows": [
      {"title": "One", "frame": [[0, 0], [300, 200]], "minSize": [250, 150]},
      {"title": "Two", "frame": [[10, 10], [300, 200]], "errors": {"set:AXMain": -25200}}]}]})");
  auto& ax = desk.ax();
  const Element one = desk.window(7, "One");
  const Element two = desk.window(7, "Two");
  // The width of 100 is raised to the minimum of 250, while the height of 400 is above its minimum
  // of 150 and is kept. The call still reports success.
  EXPECT_EQ(ax.setAttribute(one, name::size, Value(vidoduro::Size{100, 400})), code::success);
  EXPECT_EQ(get<vidoduro::Size>(ax, one, name::size), (vidoduro::Size{250, 400}));  // kept at the minimum width
  EXPECT_EQ(ax.setAttribute(one, name::position, Value(std::string("nowhere"))), code::illegalArgument);
  EXPECT_EQ(ax.setAttribute(two, name::main, Value(true)), code::failure);
  EXPECT_EQ(ax.performAction(two, name::raise), code::success);
  // Raising Two moves it ahead of One, so the order of the window list follows the stacking.
  EXPECT_EQ(get<ElementList>(ax, ax.application(7), name::windows)->front(), two);
  EXPECT_EQ(ax.setAttribute(one, name::minimized, Value(true)), code::success);
  EXPECT_EQ(get<bool>(ax, one, name::minimized), true);
  // Starts as true so that the later check proves the call wrote false.
  bool settable = true;
  EXPECT_EQ(ax.isAttributeSettable(two, name::main, settable), code::success);
  EXPECT_FALSE(settable);
  // Pressing the close button closes the window; the old reference then is invalid.
  const auto button = get<Element>(ax, one, name::closeButton);
  ASSERT_TRUE(button);
  EXPECT_EQ(ax.performAction(*button, name::press), code::success);
  EXPECT_EQ(get<ElementList>(ax, ax.application(7), name::windows)->size(), 1u);
  Code c;
  EXPECT_FALSE(get<std::string>(ax, one, name::title, &c));
  EXPECT_EQ(c, code::invalidElement);
  // Press belongs to the button; a window itself, though still open, does not support it.
  EXPECT_EQ(ax.performAction(two, name::press), code::actionUnsupported);
}

// The prompt count goes 0, 1, 1: asking while untrusted adds one, while not asking, or asking once
// trusted, adds none.
TEST(SimulatedAccessibility, TrustTestPromptsOnlyWhenAskedAndUntrusted) {
  auto desk = Desk::fromJson(R"({"trusted": false})");
  EXPECT_FALSE(desk.ax().isProcessTrusted(false));
  EXPECT_EQ(desk.model->trustPrompts(), 0);
  EXPECT_FALSE(desk.ax().isProcessTrusted(true));
  EXPECT_EQ(desk.model->trustPrompts(), 1);
  desk.model->setTrusted(true);
  EXPECT_TRUE(desk.ax().isProcessTrusted(true));
  EXPECT_EQ(desk.model->trustPrompts(), 1);
}

TEST(SimulatedObserver, DeliversOnItsRunLoopOnlyWhileScheduled) {
  auto desk = Desk::standard();
  auto& ax = desk.ax();
  std::vector<std::string> seen;
  std::shared_ptr<Observer> observer;
  ASSERT_EQ(ax.createObserver(501, [&](const Element&, const std::string& n, const std::shared_ptr<void>&) { seen.push_back(n); },
                              observer),
            code::success);
  const Element app = ax.application(501);
  EXPECT_EQ(observer->addNotification(app, name::windowCreated, nullptr), code::success);
  // The repeated registration is refused and adds nothing: the single new window below yields one
  // entry, not two.
  EXPECT_EQ(observer->addNotification(app, name::windowCreated, nullptr), code::notificationAlreadyRegistered);
  EXPECT_EQ(observer->addNotification(app, name::titleChanged, nullptr), code::success);

  // This change happens before the observer is scheduled and is lost, not held back: after
  // scheduling, only the window named New is reported.
  desk.model->addWindow(501, {"Before scheduling", {}});
  desk.mainLoop->runUntilIdle();
  EXPECT_TRUE(seen.empty());

  observer->schedule(desk.mainLoop);
  desk.model->addWindow(501, {"New", {}});
  EXPECT_TRUE(seen.empty());  // delivered as run-loop work, not on the changing thread
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"AXWindowCreated"});

  // A window's title change reaches registrations on that window only.
  const Element ideas = desk.window(501, "Ideas");
  desk.model->setWindowTitle(*desk.model->window(501, "Ideas"), "Thoughts");
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(seen, std::vector<std::string>{"AXWindowCreated"});
  // The element was taken while the title was Ideas and still names the same window after the
  // rename, so it can be registered now.
  EXPECT_EQ(observer->addNotification(ideas, name::titleChanged, nullptr), code::success);
  desk.model->setWindowTitle(*desk.model->window(501, "Thoughts"), "Notions");
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"AXWindowCreated", "AXTitleChanged"}));
  desk.model->setWindowTitle(*desk.model->window(501, "Notions"), "Ideas");
  // Must come before the loop runs, while the delivery is still waiting. The live count then drops
  // to 0 even though the test still holds its pointer.
  observer->invalidate();  // this change's delivery is queued but must be dropped
  desk.mainLoop->runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{"AXWindowCreated", "AXTitleChanged"}));
  EXPECT_EQ(desk.model->liveObserverCount(), 0u);

  std::shared_ptr<Observer> none;
  // No process has pid 777, so creation fails and the output pointer stays null.
  EXPECT_EQ(ax.createObserver(777, [](auto&&...) {}, none), code::illegalArgument);
  EXPECT_FALSE(none);
}
