/*
 * Checks simulated event taps and named threads. A test injects an event on its own thread, the
 * tap's callback answers on the run loop's thread, and inject returns the event as changed by the
 * callback, or nothing when it was dropped. For events to flow, a tap needs a source added to a
 * run loop, that loop running, and the port enabled. TapThread bundles the loop, its thread and
 * the callback, and is passed to the tap as context, so it has to outlive the tap's use of it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Platform/EventTap/NamedThread.hpp"
#include "Platform/EventTap/SimulatedEventTaps.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace {

using platform::TapEvent;
namespace type = platform::eventtype;

TEST(EventMask, SetsOneBitPerTypeAndSkipsWideTypes) {
  EXPECT_EQ(platform::eventMask({5, 6, 7, 27}), (1ull << 5) | (1ull << 6) | (1ull << 7) | (1ull << 27));
  // The mask has 64 bits, so type 63 takes the last one. Larger types have no bit, and shifting by
  // 64 or more would be undefined.
  EXPECT_EQ(platform::eventMask({63, 64, type::tapDisabledByTimeout}), 1ull << 63);
}

// A tap on a run loop of its own thread that moves every event 10 points right and records the
// notices it hears.
struct TapThread {
  std::shared_ptr<vidoduro::dispatch::RunLoop> loop = std::make_shared<vidoduro::dispatch::RunLoop>();
  // Atomic because the callback counts on the loop's thread while the test reads on its own.
  std::atomic<int> notices{0};
  std::thread thread;

  static bool callback(std::uint32_t t, TapEvent& event, void* context) {
    auto* self = static_cast<TapThread*>(context);
    // Disable notices arrive through the same callback as events, told apart by their very high
    // type numbers. They are handled first so that a notice is not moved or dropped like a mouse
    // event.
    if (t >= type::tapDisabledByTimeout) {
      ++self->notices;
      return true;
    }
    event.location.x += 10;
    return event.location.y >= 0;  // drops events above the top
  }
  void run() {
    thread = std::thread([this] { loop->run(); });
  }
  ~TapThread() {
    // Stopping must come before joining, or the join would wait for a loop that keeps running. The
    // joinable check covers a test that never called run.
    loop->stop();
    if (thread.joinable()) thread.join();
  }
};

TEST(SimulatedEventTaps, DeliversSelectedEventsOnTheTapsRunLoop) {
  platform::SimulatedEventTaps taps;
  TapThread t;
  auto port = taps.createTap(platform::eventMask({type::mouseMoved}), &TapThread::callback, &t);
  ASSERT_TRUE(port);
  auto source = taps.createSource(port);
  ASSERT_TRUE(source);
  source->addTo(t.loop);
  t.run();

  EXPECT_EQ(taps.inject({type::mouseMoved, {1, 2}}), (TapEvent{type::mouseMoved, {1, 2}}));  // not enabled yet
  port->setEnabled(true);
  EXPECT_EQ(taps.inject({type::mouseMoved, {1, 2}}), (TapEvent{type::mouseMoved, {11, 2}}));
  // The mask selects mouseMoved alone, so this type passes through unchanged even with the tap
  // enabled.
  EXPECT_EQ(taps.inject({type::leftMouseDragged, {1, 2}}), (TapEvent{type::leftMouseDragged, {1, 2}}));
  // The callback returns false for a negative y, which drops the event.
  EXPECT_EQ(taps.inject({type::mouseMoved, {1, -5}}), std::nullopt);

  taps.disableTaps(type::tapDisabledByUserInput);
  // The count is read straight after the call, so disableTaps must not return before the notice
  // has been delivered.
  EXPECT_EQ(t.notices.load(), 1);
  EXPECT_FALSE(port->isEnabled());

  port->invalidate();
  EXPECT_EQ(taps.liveTaps(), 0);
  // An invalidated port no longer counts as live and cannot be given a new source.
  EXPECT_FALSE(taps.createSource(port));
}

TEST(SimulatedEventTaps, ASlowTapIsDisabledAndToldSo) {
  platform::SimulatedEventTaps taps;
  taps.setAnswerLimit(0.05);
  TapThread t;
  auto port = taps.createTap(platform::eventMask({type::mouseMoved}), &TapThread::callback, &t);
  taps.createSource(port)->addTo(t.loop);
  port->setEnabled(true);
  // The run loop is not running yet: the event cannot be answered in time.
  EXPECT_EQ(taps.inject({type::mouseMoved, {1, 2}}), (TapEvent{type::mouseMoved, {1, 2}}));
  EXPECT_FALSE(port->isEnabled());
  t.run();
  // The notice is delivered on the other thread once the loop starts, so the test polls for it,
  // for at most 200 times 5 ms, about one second.
  for (int i = 0; i < 200 && t.notices.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(t.notices.load(), 1);
}

TEST(SimulatedEventTaps, WithoutPermissionNoTapIsMade) {
  platform::SimulatedEventTaps taps;
  taps.setPermitted(false);
  // The null context is never touched: no tap is made, so the callback does not run.
  EXPECT_FALSE(taps.createTap(~0ull, &TapThread::callback, nullptr));
  EXPECT_EQ(taps.tapsCreated(), 0);
}

TEST(NamedThread, CarriesItsFullNameAndQuality) {
  std::string name;
  platform::QualityOfService qos{};
  char systemName[16] = {};
  auto thread = platform::startNamedThread("Pelmora.SystemDockEdgeClamp", platform::QualityOfService::userInteractive, [&] {
    name = platform::currentThreadName();
    qos = platform::currentThreadQualityOfService();
    pthread_getname_np(pthread_self(), systemName, sizeof systemName);
  });
  // Joining first makes the values written on the other thread visible here without a lock.
  thread.join();
  EXPECT_EQ(name, "Pelmora.SystemDockEdgeClamp");
  EXPECT_EQ(qos, platform::QualityOfService::userInteractive);
  // Linux limits a thread name to 16 bytes with its terminator, so the system keeps the first 15
  // characters. The full name has to be stored separately.
  EXPECT_STREQ(systemName, "Pelmora.SystemD");
  EXPECT_EQ(platform::currentThreadName(), "");
}

}  // namespace
