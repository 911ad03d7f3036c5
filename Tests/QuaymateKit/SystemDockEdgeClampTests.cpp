/*
 * Checks the clamp that moves the pointer out of a strip along a display edge, run over simulated
 * event taps. An update hands its zones to a shared context and, if it may and there is a zone to
 * guard, starts a tap on a thread of its own; injected mouse events then come back with a changed
 * or unchanged location. The tests follow this through start, zone change, stop, disabled notices
 * and destruction. The tap comes up on another thread, so a test waits for the context to run
 * before it relies on a clamped point.
 */
#include <gtest/gtest.h>

#include "TestSupport/Eventually.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "Platform/EventTap/NamedThread.hpp"
#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "QuaymateKit/SystemDockEdgeClamp.hpp"

using testsupport::eventually;

namespace {

using quaymatekit::SystemDockEdgeClamp;
using vidoduro::DockEdge;
using vidoduro::PinGuardZone;
using vidoduro::Point;
using vidoduro::Rect;
namespace type = platform::eventtype;

Rect rect(double x, double y, double w, double h) { return Rect{{x, y}, {w, h}}; }

// Bottom edge of a display right of the main one, with corner squares at both ends.
const PinGuardZone bottomZone{"B", DockEdge::bottom, rect(1920, 1078, 1920, 2), 1077, rect(1920, 1074, 6, 6),
                              rect(3834, 1074, 6, 6)};
// The strip covers x from 0 to 2 and its points are moved to x = 2. It has no corner squares, so
// the whole height is clamped.
const PinGuardZone leftZone{"L", DockEdge::left, rect(0, 0, 2, 1080), 2, std::nullopt, std::nullopt};

// Member order matters. The context's function uses the mutex and both lists from the tap's
// thread, so they are declared before the clamp: the clamp is destroyed first and ends its thread
// while they still exist.
struct ClampFixture {
  std::shared_ptr<platform::SimulatedEventTaps> taps = std::make_shared<platform::SimulatedEventTaps>();
  std::mutex mutex;
  std::vector<std::string> enableThreads;  // the thread each enable came from
  std::vector<platform::QualityOfService> enableQualities;  // and that thread's quality of service
  std::shared_ptr<SystemDockEdgeClamp::Context> context = std::make_shared<SystemDockEdgeClamp::Context>(
      [this](const std::shared_ptr<platform::EventTapPort>& port, bool enabled) {
        // Only enables are recorded, so a disable doesn't show up in the lists that the first test
        // compares exactly.
        if (enabled) {
          std::lock_guard lock(mutex);
          enableThreads.push_back(platform::currentThreadName());
          enableQualities.push_back(platform::currentThreadQualityOfService());
        }
        port->setEnabled(enabled);
      });
  SystemDockEdgeClamp clamp{context, taps};

  // Returns nothing because ASSERT_TRUE needs a void function. The clamp has to be active as soon
  // as update() returns, but the thread may start running later, so that part is polled.
  void startWith(std::vector<PinGuardZone> zones) {
    clamp.update(std::move(zones), true);
    ASSERT_TRUE(clamp.isActive());
    ASSERT_TRUE(eventually([&] { return context->isRunning(); }));
  }
  Point move(Point at, std::uint32_t eventType = type::mouseMoved) {
    // An empty result means that a tap dropped the event. The Point returned in that case only
    // avoids reading an empty optional once the expectation has failed.
    auto out = taps->inject({eventType, at});
    EXPECT_TRUE(out.has_value());  // the clamp never drops an event
    return out ? out->location : Point{};
  }
};

TEST(SystemDockEdgeClamp, RunsTheTapOnItsOwnThreadAndStopsIt) {
  ClampFixture f;
  f.startWith({bottomZone});
  {
    // The lists are written on the tap's thread, so they are read under the same mutex. A single
    // entry in each also shows that a start enables the tap exactly once.
    std::lock_guard lock(f.mutex);
    EXPECT_EQ(f.enableThreads, std::vector<std::string>{"Pelmora.SystemDockEdgeClamp"});
    EXPECT_EQ(f.enableQualities, std::vector<platform::QualityOfService>{platform::QualityOfService::userInteractive});
  }
  EXPECT_EQ(f.taps->liveTaps(), 1);
  // y = 1079 lies in the strip from 1078 to 1080, so it goes to the zone's line at 1077, and x
  // stays as it was.
  EXPECT_EQ(f.move({2500, 1079}), (Point{2500, 1077}));
  for (const auto drag : {type::leftMouseDragged, type::rightMouseDragged, type::otherMouseDragged}) {
    EXPECT_EQ(f.move({2500, 1079}, drag), (Point{2500, 1077}));
  }
  EXPECT_EQ(f.move({2500, 1079}, type::keyDown), (Point{2500, 1079}));  // not selected

  f.clamp.stop();
  EXPECT_FALSE(f.clamp.isActive());
  EXPECT_FALSE(f.context->isRunning());
  EXPECT_EQ(f.taps->liveTaps(), 0);
  EXPECT_EQ(f.move({2500, 1079}), (Point{2500, 1079}));
  f.clamp.stop();  // a second stop does nothing
  EXPECT_FALSE(f.clamp.isActive());

  // A later update installs a new tap and thread.
  f.startWith({bottomZone});
  EXPECT_EQ(f.taps->tapsCreated(), 2);
  EXPECT_EQ(f.move({2500, 1079}), (Point{2500, 1077}));
}

TEST(SystemDockEdgeClamp, TakesNewZonesWithoutANewTap) {
  ClampFixture f;
  f.startWith({bottomZone});
  // The running tap takes its zones from the context, so this update only swaps them: the bottom
  // point now passes and the left one is moved.
  f.clamp.update({leftZone}, true);
  EXPECT_EQ(f.taps->tapsCreated(), 1);
  EXPECT_EQ(f.context->currentZones(), std::vector<PinGuardZone>{leftZone});
  EXPECT_EQ(f.move({2500, 1079}), (Point{2500, 1079}));
  EXPECT_EQ(f.move({1, 500}), (Point{2, 500}));
}

TEST(SystemDockEdgeClamp, UntrustedOrEmptyUpdatesRemoveTheTap) {
  {
    ClampFixture f;
    f.startWith({bottomZone});
    f.clamp.update({bottomZone, leftZone}, false);
    EXPECT_FALSE(f.clamp.isActive());
    EXPECT_EQ(f.taps->liveTaps(), 0);
    // The zones reach the context even though no tap is left to use them.
    EXPECT_EQ(f.context->currentZones(), (std::vector<PinGuardZone>{bottomZone, leftZone}));
  }
  {
    ClampFixture f;
    f.startWith({bottomZone});
    f.clamp.update({}, true);
    EXPECT_FALSE(f.clamp.isActive());
    EXPECT_TRUE(f.context->currentZones().empty());
  }
}

TEST(SystemDockEdgeClamp, WithoutPermissionStaysInactiveAndTriesAgainLater) {
  ClampFixture f;
  f.taps->setPermitted(false);
  // The tap is refused here. The clamp must stay inactive, so that the next update tries again
  // instead of taking the tap for installed.
  f.clamp.update({bottomZone}, true);
  EXPECT_FALSE(f.clamp.isActive());
  f.taps->setPermitted(true);
  f.startWith({bottomZone});
  EXPECT_EQ(f.move({2500, 1080}), (Point{2500, 1077}));
}

TEST(SystemDockEdgeClamp, ReenablesItselfOnDisabledNotices) {
  ClampFixture f;
  f.startWith({bottomZone});
  for (const auto notice : {type::tapDisabledByTimeout, type::tapDisabledByUserInput}) {
    f.taps->disableTaps(notice);
    // There is no wait, so the tap has to be enabled again by the time disableTaps() returns.
    EXPECT_TRUE(f.taps->newestTapEnabled());
    EXPECT_EQ(f.move({2500, 1079}), (Point{2500, 1077}));
  }
}

TEST(SystemDockEdgeClamp, LiftsExactlyAsTheDeflectionSays) {
  ClampFixture f;
  f.startWith({bottomZone, leftZone});
  struct Case {
    const char* name;
    Point at;
    Point expected;
  };
  // The bottom strip ends at y = 1080 and is widened by one point, so 1081 is lifted and 1081.5 is
  // not. The widening goes only across the edge: x = 1919, one point left of the strip, passes.
  // Corner squares win over the strip: the first covers x from 1920 to 1926, so 1925 stays and
  // 1926.5 is lifted. Bounds count as inside, as 3834 at the end corner shows. For the left zone
  // the widening reaches from 0 to -1.
  const Case cases[] = {
      {"strip", {2500, 1079}, {2500, 1077}},
      {"strip's top bound", {2500, 1078}, {2500, 1077}},
      {"widened by one point", {2500, 1081}, {2500, 1077}},
      {"beyond the widening", {2500, 1081.5}, {2500, 1081.5}},
      {"above the strip", {2500, 1076}, {2500, 1076}},
      {"start corner passes", {1925, 1079}, {1925, 1079}},
      {"just past the start corner", {1926.5, 1079}, {1926.5, 1077}},
      {"end corner passes", {3834, 1080}, {3834, 1080}},
      {"left of the strip", {1919, 1079}, {1919, 1079}},
      {"second zone", {-1, 500}, {2, 500}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.move(c.at), c.expected);
    // lift() gives nothing when no zone applies, so value_or lets one expected point serve both
    // the tap and the direct call.
    const auto lifted = SystemDockEdgeClamp::lift(c.at, {bottomZone, leftZone});
    EXPECT_EQ(lifted.value_or(c.at), c.expected);
  }
}

TEST(SystemDockEdgeClamp, CallbackWithoutContextPassesTheEvent) {
  platform::TapEvent event{type::mouseMoved, {2500, 1079}};
  EXPECT_TRUE(SystemDockEdgeClamp::callback(type::mouseMoved, event, nullptr));
  EXPECT_EQ(event.location, (Point{2500, 1079}));
  // One bit for each event type number: the plain move and the three kinds of drag that the first
  // test injects.
  EXPECT_EQ(SystemDockEdgeClamp::eventMask(), (1ull << 5) | (1ull << 6) | (1ull << 7) | (1ull << 27));
}

TEST(SystemDockEdgeClamp, AStopRacingTheThreadsStartLeavesNothingRunning) {
  ClampFixture f;
  std::atomic<bool> done{false};
  // Events keep arriving from another thread while the tap comes and goes.
  std::thread mover([&] {
    while (!done) f.taps->inject({type::mouseMoved, {2500, 1079}});
  });
  // No round waits for the thread, so the stop can come before, during or after its start. Odd
  // rounds also swap the zones in between, which reuses the tap; that is why 50 rounds create
  // exactly 50 taps.
  for (int i = 0; i < 50; ++i) {
    f.clamp.update({bottomZone}, true);
    if (i % 2) f.clamp.update({leftZone}, true);
    f.clamp.update({bottomZone}, false);
    EXPECT_FALSE(f.context->isRunning());
  }
  done = true;
  // The mover uses the fixture's taps, so it has to end before the fixture goes.
  mover.join();
  EXPECT_EQ(f.taps->liveTaps(), 0);
  EXPECT_EQ(f.taps->tapsCreated(), 50);
}

TEST(SystemDockEdgeClamp, ReleasingTheClampEndsItsThread) {
  auto taps = std::make_shared<platform::SimulatedEventTaps>();
  auto context = std::make_shared<SystemDockEdgeClamp::Context>(
      [](const std::shared_ptr<platform::EventTapPort>& port, bool enabled) { port->setEnabled(enabled); });
  {
    // The clamp leaves this scope without a stop() call, so its destructor has to end the thread.
    // The taps and the context are held outside so that they can be asked afterwards.
    SystemDockEdgeClamp clamp(context, taps);
    clamp.update({bottomZone}, true);
    ASSERT_TRUE(eventually([&] { return context->isRunning(); }));
  }
  EXPECT_FALSE(context->isRunning());
  EXPECT_EQ(taps->liveTaps(), 0);
}

}  // namespace
