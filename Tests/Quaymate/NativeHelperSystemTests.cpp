/*
 * Checks the native helper system against a simulated desktop: what its calls change and, for many
 * of them, on which thread they do it. The test thread plays the main thread, so work sent to the
 * main queue runs only while a test runs the simulated main loop. Calls that may wait for that
 * queue are therefore made from a separate connection queue while the test thread keeps the loop
 * going. Replaceable parts such as the pointer guard, the Dock backend and Apple events are
 * swapped for recorders, most of which share one journal, so a test can compare order and thread
 * together. Completions that arrive on other threads are carried back through a promise.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Platform/PlatformTestSupport.hpp"
#include "Platform/Preferences/MemoryPreferences.hpp"
#include "Platform/ScreenCapture/SimulatedScreenCapture.hpp"
#include "Platform/TempFolder.hpp"
#include "Quaymate/NativeHelperSystem.hpp"
#include "Quaymate/RequestExecutor.hpp"
#include "Quaymate/WindowEventCoalescer.hpp"
#include "QuaymateKit/SystemDockVisibility.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

namespace {

using quaymate::HelperPictureResult;
using quaymate::NativeHelperSystem;
using std::thread;
using vidoduro::HelperFailure;
using vidoduro::HelperPermission;
namespace visibility = quaymatekit::SystemDockVisibility;
using Backend = visibility::Backend;
using State = vidoduro::SystemDockPlan::State;

// What happened, and on which thread, in the order it happened.
struct Journal {
  struct Entry {
    std::string what;
    thread::id on;
  };
  // The thread id is that of the caller, so this has to be called by the code doing the work and
  // not relayed to another queue first. The lock is needed because the Dock, media and main
  // threads can all write to one journal.
  void note(std::string what) {
    std::lock_guard lock(mutex);
    entries.push_back({std::move(what), std::this_thread::get_id()});
  }
  // Empties the journal as it returns it. Tests call it once after their set-up to drop those
  // entries, so that index 0 of the next take is the first effect of the call under test.
  std::vector<Entry> take() {
    std::lock_guard lock(mutex);
    return std::exchange(entries, {});
  }
  std::mutex mutex;
  std::vector<Entry> entries;
};

// Stands in for the real pointer guard and turns each update into a text that tests compare
// literally. Two zones with trust give "guard 2 trusted"; switching the guard off shows up as
// "guard 0 untrusted".
class RecordingClamp final : public quaymate::HelperEdgeClamping {
 public:
  explicit RecordingClamp(std::shared_ptr<Journal> journal) : journal_(std::move(journal)) {}
  void update(std::vector<vidoduro::PinGuardZone> zones, bool trusted) override {
    journal_->note("guard " + std::to_string(zones.size()) + (trusted ? " trusted" : " untrusted"));
  }

 private:
  std::shared_ptr<Journal> journal_;
};

// Notes every change of a backend (and its reads as "read") in the journal.
Backend noted(Backend inner, const std::shared_ptr<Journal>& journal) {
  auto in = std::make_shared<Backend>(std::move(inner));
  return Backend(
      [in, journal] {
        journal->note("read");
        return in->read();
      },
      [in, journal](std::optional<bool> autohide, const Backend::DelayChange& delay,
                    const Backend::DelayChange& modifier) {
        journal->note("write");
        return in->write(autohide, delay, modifier);
      },
      [in, journal] {
        journal->note("read");
        return in->saved();
      },
      [in, journal](const std::optional<State>& state) {
        journal->note("setSaved");
        return in->setSaved(state);
      },
      [in, journal] {
        journal->note("restartDock");
        in->restartDock();
      },
      [in, journal](const Backend::Animations& animations) {
        journal->note("writeAnimations");
        return in->writeAnimations(animations);
      });
}

// Apple events that note the thread and time-out of every event sent.
class NotingEvents final : public platform::AppleEvents {
 public:
  NotingEvents(std::shared_ptr<platform::SimulatedAppleEvents> inner,
               std::shared_ptr<Journal> journal)
      : inner_(std::move(inner)), journal_(std::move(journal)) {}
  std::optional<platform::AEAddress> processDescriptor(platform::Pid pid) override {
    return inner_->processDescriptor(pid);
  }
  std::int32_t determinePermissionToAutomate(const platform::AEAddress& target,
                                             std::uint32_t eventClass, std::uint32_t eventID,
                                             bool askUser) override {
    return inner_->determinePermissionToAutomate(target, eventClass, eventID, askUser);
  }
  platform::AESendResult sendAndWait(const platform::AppleEvent& event, double timeout) override {
    // std::to_string prints six decimals, so three seconds becomes "send 3.000000". The media test
    // builds its expected text with the same function instead of spelling it out.
    journal_->note("send " + std::to_string(timeout));
    return inner_->sendAndWait(event, timeout);
  }
  std::optional<platform::ScriptError> runScript(std::string_view source) override {
    journal_->note("script");
    return inner_->runScript(source);
  }

 private:
  std::shared_ptr<platform::SimulatedAppleEvents> inner_;
  std::shared_ptr<Journal> journal_;
};

// A bridge over a simulated desktop whose main loop is run by the test thread, with a journal of
// the pointer guard and the macOS Dock's backend, and a connection queue to call from.
struct Bridge {
  platformtest::Desk desk;
  std::shared_ptr<Journal> journal = std::make_shared<Journal>();
  std::shared_ptr<platform::SimulatedAppleEvents> events =
      std::make_shared<platform::SimulatedAppleEvents>();
  std::shared_ptr<vidoduro::dispatch::SerialQueue> connection =
      vidoduro::dispatch::SerialQueue::make("test.connection");
  std::shared_ptr<NativeHelperSystem> system;
  thread::id mainThread = std::this_thread::get_id();

  // The recording Apple events have to be in desk.sys before the system is made from it. Parts
  // given by a test are kept, and only a missing guard or Dock backend is filled in with one that
  // writes to this bridge's journal. A test that brings its own part must also bring its own
  // journal if it wants entries from it.
  explicit Bridge(platformtest::Desk d, NativeHelperSystem::Parts parts = {}) : desk(std::move(d)) {
    desk.sys.appleEvents = std::make_shared<NotingEvents>(events, journal);
    if (!parts.edgeClamp) parts.edgeClamp = std::make_shared<RecordingClamp>(journal);
    if (!parts.dockBackend) parts.dockBackend = noted(liveBackend(), journal);
    system = quaymate::makeNativeHelperSystem(desk.sys, std::move(parts));
  }
  static Bridge standard(NativeHelperSystem::Parts parts = {}) {
    return Bridge(platformtest::Desk::standard(), std::move(parts));
  }

  // The cast is to a reference, so a desk whose preferences are not the in-memory kind throws
  // std::bad_cast instead of handing back null.
  platform::MemoryPreferences& preferences() const {
    return dynamic_cast<platform::MemoryPreferences&>(*desk.sys.preferences);
  }
  std::shared_ptr<platform::MemoryPreferenceDomain> dockDomain() const {
    return preferences().memoryDomain(platform::dockPreferenceDomain);
  }
  // Works on the same simulated preferences as the system but without the journal around it. Tests
  // use it to prepare a hidden Dock or to inspect the result without adding entries that their
  // order checks would trip over.
  Backend liveBackend() const {
    return Backend::preferences(
        preferences().domain(platform::dockPreferenceDomain),
        preferences().domain(vidoduro::HelperProtocol::helperBundleIdentifier), desk.sys.workspace,
        [](bool) {});
  }
  // Learns a queue's thread by running a block on it and waiting. The wait has a second use:
  // changes already queued are finished before it returns, so a journal taken afterwards contains
  // them.
  thread::id threadOf(vidoduro::dispatch::SerialQueue& queue) const {
    thread::id id;
    queue.sync([&] { id = std::this_thread::get_id(); });
    return id;
  }
  // Runs `work` on the connection's queue and the main loop on this thread until it is done.
  void fromConnection(const std::function<void()>& work) {
    // Set on the connection's thread and polled on this one, hence atomic. The posted block refers
    // to this flag and to work by reference, which holds because this function does not return
    // before the flag is set.
    std::atomic<bool> done{false};
    connection->post([&] {
      work();
      done = true;
    });
    // Blocking here instead of running the loop would deadlock with any call that waits for the
    // main queue, since this thread is the one that serves it.
    while (!done) {
      desk.mainLoop->runUntilIdle();
      std::this_thread::yield();
    }
    // A call may leave work on the main queue just before the flag is set, after the last pass of
    // the loop above. This final run carries it out, so callers can check its effects straight
    // away.
    desk.mainLoop->runUntilIdle();
  }
  platform::ax::Element window(platform::Pid pid, std::string_view title) const {
    return desk.window(pid, title);
  }
};

// Waits for a completion that runs on another thread.
template <class T>
struct Awaited {
  std::promise<std::pair<T, thread::id>> promise;
  std::future<std::pair<T, thread::id>> future = promise.get_future();
  std::function<void(T)> completion() {
    return [this](T value) { promise.set_value({std::move(value), std::this_thread::get_id()}); };
  }
  std::pair<T, thread::id> get() {
    // A completion that never comes ends the test with an exception after ten seconds instead of
    // hanging the whole run.
    if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
      throw std::runtime_error("no completion");
    return future.get();
  }
};

// Each entry serves a particular check. The main display is 2, which is not built in, although
// display 1 is, so brightness must be refused. App 602 is hidden with one minimized window and one
// the window server does not list. Window 74 belongs to an accessory app, 75 to the helper itself,
// and 76 exists only in the server's list, at layer 25; none of these three may be pictured.
constexpr const char* smallDesktop = R"({
  "displays": [{"id": 1, "bounds": [[0, 0], [1440, 900]], "builtIn": true},
               {"id": 2, "bounds": [[1440, 0], [1920, 1080]]}],
  "mainDisplay": 2, "frontmost": 601, "trusted": true,
  "apps": [
    {"pid": 601, "name": "Front", "bundleIdentifier": "com.example.front",
     "windows": [{"title": "Front", "frame": [[0, 0], [300, 200]], "number": 71}]},
    {"pid": 602, "name": "Sleepy", "bundleIdentifier": "com.example.sleepy", "hidden": true,
     "windows": [{"title": "Tucked", "frame": [[10, 10], [300, 200]], "number": 72, "minimized": true},
                 {"title": "Unlisted", "frame": [[20, 20], [300, 200]], "number": 73, "listed": false}]},
    {"pid": 603, "name": "Accessory", "bundleIdentifier": "com.example.accessory", "activationPolicy": "accessory",
     "windows": [{"title": "Panel", "frame": [[30, 30], [200, 100]], "number": 74}]},
    {"pid": 604, "name": "Helper", "bundleIdentifier": "com.Orvell.Pelmora.Helper",
     "windows": [{"title": "Setup", "frame": [[40, 40], [200, 100]], "number": 75}]}
  ],
  "serverWindows": [{"number": 76, "ownerPid": 601, "layer": 25, "bounds": [[0, 0], [1440, 24]]}]
})";

// The small desktop, as seen by the helper of process 604.
platformtest::Desk smallDesk() {
  platformtest::Desk desk;
  desk.model = platform::simulation::DesktopModel::fromJson(smallDesktop, desk.clock);
  desk.sys = platform::simulation::makeServices(desk.model, desk.mainLoop, desk.log, 604);
  return desk;
}

// Drops the threads, for checks that care only about what happened and in which order.
std::vector<std::string> whats(const std::vector<Journal::Entry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.what);
  return out;
}

// ---- the macOS Dock and the pointer guard

TEST(NativeHelperSystemDock, ChangesRunOnTheDockQueueAfterTheGuardIsOff) {
  struct Case {
    const char* name;
    bool hideFirst;  // start from a Dock this helper hid
    std::function<void(NativeHelperSystem&)> call;
    bool guardOff;     // the guard is switched off (on the main thread) before any Dock work
    bool changesDock;  // some write reaches the backend
  };
  const Case cases[] = {
      {"hide", false, [](NativeHelperSystem& s) { s.setSystemDockHidden(true); }, false, true},
      {"show", true, [](NativeHelperSystem& s) { s.setSystemDockHidden(false); }, true, true},
      {"force restore", true, [](NativeHelperSystem& s) { s.forceRestoreSystemDock(); }, true,
       true},
      {"finish hide", true, [](NativeHelperSystem& s) { s.finishSystemDockHide(); }, false, true},
      {"restart ignored hide", true,
       [](NativeHelperSystem& s) { s.restartIgnoredSystemDockHide(); }, false, false},
      {"restore if hidden by helper", true,
       [](NativeHelperSystem& s) { s.restoreSystemDockIfHiddenByHelper(); }, true, true},
      {"restore on termination", true,
       [](NativeHelperSystem& s) { s.restoreSystemDockOnTermination(); }, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bridge = Bridge::standard();
    // Hides the Dock through the unrecorded backend, so the rows that need a hidden Dock start
    // from one without going through the system under test.
    if (c.hideFirst) visibility::apply(true, bridge.liveBackend());
    // Guard zones running before the call.
    bridge.fromConnection([&] { bridge.system->setEdgeClamp({vidoduro::PinGuardZone{}}); });
    bridge.journal->take();

    bridge.fromConnection([&] { c.call(*bridge.system); });

    // Taken before the journal on purpose: asking for the thread waits for the Dock queue, so its
    // remaining entries are in the journal by the next line.
    const auto dockThread = bridge.threadOf(*bridge.system->dockQueue());
    const auto entries = bridge.journal->take();
    ASSERT_FALSE(entries.empty());
    bool sawWrite = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& e = entries[i];
      SCOPED_TRACE(e.what);
      if (e.what.rfind("guard", 0) == 0) {
        EXPECT_EQ(e.what, "guard 0 untrusted");
        EXPECT_EQ(e.on, bridge.mainThread);
        EXPECT_EQ(i, 0u) << "the guard goes off before the Dock changes";
      } else {
        EXPECT_EQ(e.on, dockThread);
        // Any backend entry other than "read" counts as a change, so storing the saved values or
        // restarting the Dock is enough, not just a preference write.
        if (e.what != "read") sawWrite = true;
      }
    }
    // Works in both directions. The loop above allows a guard entry only at index 0, so when the
    // first entry is something else the guard was not touched at all. For a row with guardOff
    // false, that is exactly what is required.
    EXPECT_EQ(entries.front().what == "guard 0 untrusted", c.guardOff);
    if (c.changesDock) {
      EXPECT_TRUE(sawWrite);
    }
  }
}

// Follows one full round trip. The user's values are auto-hide off and a delay of 0.5; hiding
// turns auto-hide on and sets the plan's hidden delay, and restoring brings back off and 0.5. The
// saved copy must be gone at the end, because its presence is part of what marks a Dock as hidden
// by this helper.
TEST(NativeHelperSystemDock, HidesAndRestoresTheUsersValues) {
  auto bridge = Bridge::standard();
  bridge.dockDomain()->store("autohide", vidoduro::json::Value(false));
  bridge.dockDomain()->store("autohide-delay", vidoduro::json::Value(0.5));

  bridge.fromConnection([&] { bridge.system->setSystemDockHidden(true); });
  auto dock = bridge.system->systemDock();
  EXPECT_TRUE(dock.hiddenByPelmora);
  EXPECT_TRUE(dock.hiddenByHelper);
  EXPECT_TRUE(dock.autohide);
  EXPECT_EQ(bridge.liveBackend().read().delay, vidoduro::SystemDockPlan::hiddenDelay);

  bridge.fromConnection([&] { bridge.system->restoreSystemDockIfHiddenByHelper(); });
  dock = bridge.system->systemDock();
  EXPECT_FALSE(dock.hiddenByPelmora);
  EXPECT_FALSE(dock.hiddenByHelper);
  EXPECT_FALSE(dock.autohide);
  EXPECT_EQ(bridge.liveBackend().read().delay, 0.5);
  EXPECT_FALSE(bridge.liveBackend().saved().has_value());
}

// A restore needs all three signs at once: auto-hide on, a delay of exactly 1000.0 and saved
// values. With a delay of 999.5 the values are taken as the user's own, and nothing is written
// even though a saved copy exists. Every row runs through both the ordinary and the termination
// restore, which must decide alike.
TEST(NativeHelperSystemDock, RestoreStepActsOnlyOnADockThisHelperHid) {
  struct Case {
    const char* name;
    State current;
    bool saved;
    bool shows;
  };
  const Case cases[] = {
      {"hidden by us with saved values", {true, 1000.0, std::nullopt, std::nullopt}, true, true},
      {"no saved values", {true, 1000.0, std::nullopt, std::nullopt}, false, false},
      {"another delay", {true, 999.5, std::nullopt, std::nullopt}, true, false},
      {"no delay", {true, std::nullopt, std::nullopt, std::nullopt}, true, false},
      {"auto-hide off", {false, 1000.0, std::nullopt, std::nullopt}, true, false},
  };
  for (const auto& c : cases) {
    for (const bool onTermination : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (onTermination ? " (termination)" : " (idle)"));
      auto journal = std::make_shared<Journal>();
      auto current = std::make_shared<State>(c.current);
      auto saved = std::make_shared<std::optional<State>>();
      if (c.saved) *saved = State{false, 0.5, std::nullopt, std::nullopt};
      // Keeps the state in shared variables so the test can look at it afterwards. Only auto-hide
      // is applied by a write; delay changes are accepted and dropped, because the checks below
      // look at auto-hide and at whether a write took place.
      Backend scripted([current] { return *current; },
                       [current](std::optional<bool> autohide, const Backend::DelayChange&,
                                 const Backend::DelayChange&) {
                         if (autohide) current->autohide = *autohide;
                         return true;
                       },
                       [saved] { return *saved; },
                       [saved](const std::optional<State>& state) {
                         *saved = state;
                         return true;
                       },
                       [] {});
      NativeHelperSystem::Parts parts;
      // Guard and backend write to the same journal, which is what makes the check on the first
      // entry meaningful.
      parts.dockBackend = noted(scripted, journal);
      parts.edgeClamp = std::make_shared<RecordingClamp>(journal);
      auto bridge = Bridge::standard(std::move(parts));

      if (onTermination) {
        bridge.system->restoreSystemDockOnTermination();
      } else {
        bridge.system
            ->restoreSystemDockIfHiddenByHelper();  // on the main thread: no wait for itself
      }
      const auto entries = whats(journal->take());
      const bool guardOff = !entries.empty() && entries.front() == "guard 0 untrusted";
      // The ordinary restore switches the guard off in every row, including those where the Dock
      // is then left alone. The termination restore never touches it.
      EXPECT_EQ(guardOff, !onTermination);
      const bool wrote = std::find(entries.begin(), entries.end(), "write") != entries.end();
      EXPECT_EQ(wrote, c.shows);
      if (c.shows) {
        EXPECT_FALSE(current->autohide);
      }
    }
  }
}

// Orientation is reported only when it is stored as text, so the number 2 gives no value. The time
// modifier is reported as the hidden one for 1000 and not for 0.5, so the mere presence of the key
// is not enough.
TEST(NativeHelperSystemDock, ReportsOrientationAndTimeModifier) {
  struct Case {
    const char* name;
    std::optional<vidoduro::json::Value> orientation, timeModifier;
    std::optional<std::string> expectedOrientation;
    bool expectedModifier;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, std::nullopt, false},
      {"text orientation", vidoduro::json::Value("left"), vidoduro::json::Value(1000), "left",
       true},
      {"number orientation", vidoduro::json::Value(2), vidoduro::json::Value(0.5), std::nullopt,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bridge = Bridge::standard();
    if (c.orientation) bridge.dockDomain()->store("orientation", *c.orientation);
    if (c.timeModifier) bridge.dockDomain()->store("autohide-time-modifier", *c.timeModifier);
    const auto dock = bridge.system->systemDock();
    EXPECT_EQ(dock.orientation, c.expectedOrientation);
    EXPECT_EQ(dock.hiddenTimeModifier, c.expectedModifier);
    EXPECT_FALSE(dock.hiddenByPelmora);
    // The read does not use the Dock queue.
    for (const auto& e : bridge.journal->take()) EXPECT_EQ(e.on, bridge.mainThread);
  }
}

// The caller hands over zones only; whether the process is trusted is looked up by the system
// itself. Without trust the two zones still reach the guard, marked untrusted, and it is for the
// guard to stay off.
TEST(NativeHelperSystemGuard, ZonesReachTheGuardOnTheMainThreadWithTheTrustTest) {
  for (const bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "trusted" : "untrusted");
    auto bridge = Bridge::standard();
    bridge.desk.model->setTrusted(trusted);
    bridge.fromConnection([&] {
      bridge.system->setEdgeClamp({vidoduro::PinGuardZone{}, vidoduro::PinGuardZone{}});
    });
    const auto entries = bridge.journal->take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].what, trusted ? "guard 2 trusted" : "guard 2 untrusted");
    EXPECT_EQ(entries[0].on, bridge.mainThread);
  }
}

// Uses the real clamp instead of the recorder and calls the system straight from the main thread.
// The zone covers y 890 to 900, the bottom ten points of a display 900 high. Showing the Dock
// stops the clamp, and setting the zone again without trust must not start it.
TEST(NativeHelperSystemGuard, KitClampRunsOnlyWhenTrustedWithZones) {
  auto desk = platformtest::Desk::standard();
  auto clamp = std::make_shared<quaymate::KitEdgeClamp>(desk.sys.eventTaps);
  NativeHelperSystem::Parts parts;
  parts.edgeClamp = clamp;
  auto system = quaymate::makeNativeHelperSystem(desk.sys, std::move(parts));
  vidoduro::PinGuardZone zone;
  zone.rect = vidoduro::Rect{{0, 890}, {1440, 10}};
  system->setEdgeClamp({zone});
  EXPECT_TRUE(clamp->clamp().isActive());
  system->setSystemDockHidden(true);
  EXPECT_TRUE(clamp->clamp().isActive()) << "hiding leaves the guard alone";
  system->setSystemDockHidden(false);
  EXPECT_FALSE(clamp->clamp().isActive());
  desk.model->setTrusted(false);
  system->setEdgeClamp({zone});
  EXPECT_FALSE(clamp->clamp().isActive());
}

TEST(NativeHelperSystemQueues, OtherOperationsAnswerOnTheCallersQueue) {
  // The main loop is not run here: an operation that hopped to the main queue would not finish.
  auto bridge = Bridge::standard();
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  bool windows = false, badges = false, frame = false, plan = false, quit = false;
  bridge.connection->post([&, done] {
    windows = !bridge.system->windows(501).empty();
    badges = bridge.system->badges().has_value();
    frame = bridge.system->windowFrame(bridge.window(501, "Shopping")).has_value();
    plan = bridge.system->appMenuPlan(501, false).has_value();
    bridge.system->systemDock();
    bridge.system->isGranted(HelperPermission::accessibility);
    bridge.system->displayBounds({10, 10});
    bridge.system->isTrashFull();
    quit = bridge.system->quit(501, false);
    done->set_value();
  });
  // A call that waited for the main queue would never set the promise, so the mistake shows as a
  // time-out here and not as a hang.
  ASSERT_EQ(finished.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(windows);
  EXPECT_TRUE(badges);
  EXPECT_TRUE(frame);
  EXPECT_TRUE(plan);
  EXPECT_TRUE(quit);
  // Catches the other kind of hop: work posted to the main queue without waiting for it would let
  // all the calls above finish but would still be pending now.
  EXPECT_EQ(bridge.desk.mainLoop->pendingCount(), 0u) << "nothing was left for the main queue";
}

// ---- permissions

TEST(NativeHelperSystemPermissions, EachPromptIsShownOnceOnTheMainQueue) {
  auto requests = std::make_shared<Journal>();
  NativeHelperSystem::Parts parts;
  // The first function answers whether access is granted and the second asks for it. Both say no,
  // so permission stays missing and a repeated request cannot be skipped merely because access was
  // given.
  parts.screenCaptureAccess = quaymate::ScreenCaptureAccess{[] { return false; },
                                                            [requests] {
                                                              requests->note("screen");
                                                              return false;
                                                            }};
  auto bridge = Bridge::standard(std::move(parts));
  bridge.desk.model->setTrusted(false);
  EXPECT_FALSE(bridge.system->isGranted(HelperPermission::accessibility));
  EXPECT_FALSE(bridge.system->isGranted(HelperPermission::screenRecording));

  auto second = vidoduro::dispatch::SerialQueue::make("test.second");
  second->post([&] { bridge.system->requestPermission(HelperPermission::accessibility); });
  bridge.connection->post(
      [&] { bridge.system->requestPermission(HelperPermission::accessibility); });
  // The two empty blocks wait until both requests have been made. The zero that follows then means
  // the prompt is being held for the main queue, not that a request had yet to run.
  second->sync([] {});
  bridge.connection->sync([] {});
  EXPECT_EQ(bridge.desk.model->trustPrompts(), 0) << "the prompt waits for the main queue";
  bridge.desk.mainLoop->runUntilIdle();
  EXPECT_EQ(bridge.desk.model->trustPrompts(), 1);

  bridge.fromConnection([&] {
    bridge.system->requestPermission(HelperPermission::screenRecording);
    bridge.system->requestPermission(HelperPermission::screenRecording);
    bridge.system->requestPermission(HelperPermission::accessibility);
  });
  const auto screen = requests->take();
  ASSERT_EQ(screen.size(), 1u);
  EXPECT_EQ(screen[0].on, bridge.mainThread);
  EXPECT_EQ(bridge.desk.model->trustPrompts(), 1);

  // The earlier refusal must not be remembered: granting trust changes the answer at once, without
  // a new request.
  bridge.desk.model->setTrusted(true);
  EXPECT_TRUE(bridge.system->isGranted(HelperPermission::accessibility));
}

// ---- windows

TEST(NativeHelperSystemWindows, ListsWindowsWithPairedNumbers) {
  auto bridge = Bridge::standard();
  const auto notes = bridge.system->windows(501);
  std::vector<std::string> titles;
  std::vector<std::uint32_t> numbers;
  for (const auto& w : notes) {
    titles.push_back(w.title);
    numbers.push_back(w.windowNumber);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Shopping", "Ideas", "", "Save changes?"}));
  EXPECT_EQ(numbers, (std::vector<std::uint32_t>{41, 42, 43, 45}));
  ASSERT_FALSE(notes.empty());
  EXPECT_TRUE(notes[0].main);
  EXPECT_EQ(notes[0].frame, (vidoduro::Rect{{100, 80}, {800, 600}}));
  EXPECT_EQ(notes[0].element, bridge.window(501, "Shopping"));

  auto small = Bridge(smallDesk());
  const auto sleepy = small.system->windows(602);
  ASSERT_EQ(sleepy.size(), 2u);
  EXPECT_TRUE(sleepy[0].minimized);
  EXPECT_EQ(sleepy[0].windowNumber, 72u);
  EXPECT_EQ(sleepy[1].title, "Unlisted");
  EXPECT_EQ(sleepy[1].windowNumber, 0u) << "the window server does not list it";
}

// The desktop starts with one window for this app, so adding 69 makes 70, and the list must stop
// at 64.
TEST(NativeHelperSystemWindows, ListsAtMost64) {
  auto bridge = Bridge(smallDesk());
  for (int i = 0; i < 69; ++i) {
    platform::simulation::WindowSpec window;
    window.title = "W" + std::to_string(i);
    window.frame = vidoduro::Rect{{double(i), double(i)}, {300, 200}};
    bridge.desk.model->addWindow(601, window);
  }
  EXPECT_EQ(bridge.system->windows(601).size(), 64u);
}

// The app starts hidden, its window minimized and another app in front, so one raise has to change
// all three.
TEST(NativeHelperSystemWindows, RaiseUnhidesUnminimizesAndBringsTheAppForward) {
  auto bridge = Bridge(smallDesk());
  const auto tucked = bridge.window(602, "Tucked");
  ASSERT_TRUE(tucked);
  bridge.system->perform(vidoduro::HelperWindowAction::raise, tucked, 602);
  EXPECT_FALSE(bridge.desk.sys.workspace->application(602)->isHidden());
  EXPECT_FALSE(bridge.desk.model->node(*bridge.desk.model->window(602, "Tucked"))->minimized);
  EXPECT_EQ(bridge.desk.model->frontmost(), 602);

  // An empty element must not cause any action in the model. Comparing counts suffices because
  // only this one call is made between them.
  const auto before = bridge.desk.model->actions().size();
  bridge.system->perform(vidoduro::HelperWindowAction::close, platform::ax::Element{}, 601);
  EXPECT_EQ(bridge.desk.model->actions().size(), before) << "not an Accessibility element";
  EXPECT_FALSE(bridge.system->windowFrame(platform::ax::Element{}).has_value());
}

// A point belongs to the display whose bounds contain it. With x at 1500 it lies past the first
// display's width of 1440 and so in the second; 5000 is beyond both, which gives no bounds instead
// of the nearest display.
TEST(NativeHelperSystemWindows, DisplayBoundsOfAPoint) {
  auto bridge = Bridge::standard();
  struct Case {
    vidoduro::Point point;
    std::optional<vidoduro::Rect> bounds;
  };
  const Case cases[] = {
      {{10, 10}, vidoduro::Rect{{0, 0}, {1440, 900}}},
      {{1500, 1000}, vidoduro::Rect{{1440, 0}, {1920, 1080}}},
      {{5000, 5000}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point.x);
    EXPECT_EQ(bridge.system->displayBounds(c.point), c.bounds);
  }
}

TEST(NativeHelperSystemWindows, ObservesMovesToo) {
  auto bridge = Bridge::standard();
  std::atomic<int> fired{0};
  // The callback refers to the local counter, so the returned stop function is called before the
  // test ends.
  auto stop = bridge.system->observeWindows(501, [&] { ++fired; });
  ASSERT_TRUE(stop.has_value());
  bridge.desk.mainLoop->runUntilIdle();
  // Cleared after the loop has run dry, so that anything reported while the observation was being
  // set up is not mistaken for the move. One move may be reported more than once, hence the check
  // for at least one.
  fired = 0;
  bridge.desk.model->moveWindow(*bridge.desk.model->window(501, "Shopping"), {150, 90});
  bridge.desk.mainLoop->runUntilIdle();
  EXPECT_GE(fired.load(), 1);
  (*stop)();
  bridge.desk.mainLoop->runUntilIdle();
}

// ---- pictures

TEST(NativeHelperSystemPictures, RefusesWindowsItMayNotTake) {
  struct Case {
    const char* name;
    std::uint32_t window;
    const char* expected;  // "png", "refused" or "failed"
  };
  const Case cases[] = {
      {"ordinary window", 71, "png"},
      {"no such window", 99, "refused"},
      {"the helper's own window", 75, "refused"},
      {"layer above ordinary windows", 76, "refused"},
      {"accessory app", 74, "refused"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bridge = Bridge(smallDesk());
    Awaited<HelperPictureResult> result;
    bridge.system->picture(c.window, 64, result.completion());
    const auto [picture, on] = result.get();
    const char* kind = std::holds_alternative<HelperPictureResult::Png>(picture.kind) ? "png"
                       : std::holds_alternative<HelperPictureResult::Refused>(picture.kind)
                           ? "refused"
                           : "failed";
    EXPECT_STREQ(kind, c.expected);
    if (const auto* png = std::get_if<HelperPictureResult::Png>(&picture.kind)) {
      EXPECT_NE(on, std::this_thread::get_id()) << "completes on the capture service's thread";
      ASSERT_GT(png->data.size(), 24u);
      EXPECT_EQ(std::string(png->data.begin() + 1, png->data.begin() + 4), "PNG");
      // PNG stores its numbers with the highest byte first. After the 8-byte signature and the 8
      // bytes of length and type that open the first chunk, the width is at offset 16 and the
      // height at 20. Window 71 is 300 by 200, so a limit of 64 gives a width of 64 and a height
      // of about 43.
      const auto be = [&](std::size_t at) {
        return (std::uint32_t(png->data[at]) << 24) | (std::uint32_t(png->data[at + 1]) << 16) |
               (std::uint32_t(png->data[at + 2]) << 8) | std::uint32_t(png->data[at + 3]);
      };
      EXPECT_EQ(be(16), 64u);  // width: the longer side fitted to the limit
      EXPECT_LE(be(20), 64u);
    }
  }
}

// Window 71 passes the checks on which windows may be taken, so these results come from the
// capture itself: first because capturing is not permitted, then because the service answers with
// an error. Both must end as failed, not as refused.
TEST(NativeHelperSystemPictures, FailsWhenCaptureFails) {
  {
    auto bridge = Bridge(smallDesk());
    dynamic_cast<platform::SimulatedScreenCapture&>(*bridge.desk.sys.screenCapture)
        .setPermitted(false);
    Awaited<HelperPictureResult> result;
    bridge.system->picture(71, 64, result.completion());
    EXPECT_EQ(result.get().first, HelperPictureResult::failed());
  }
  {
    auto bridge = Bridge(smallDesk());
    auto& capture = dynamic_cast<platform::SimulatedScreenCapture&>(*bridge.desk.sys.screenCapture);
    capture.setAnswer(71, {false, platform::PlatformError{
                                      std::string(platform::screenCaptureErrorDomain), -3802}});
    Awaited<HelperPictureResult> result;
    bridge.system->picture(71, 64, result.completion());
    const auto [picture, on] = result.get();
    EXPECT_EQ(picture, HelperPictureResult::failed());
    EXPECT_NE(on, std::this_thread::get_id());
  }
}

// ---- apps, keys, brightness

TEST(NativeHelperSystemApps, DescribesAppsAndRelaunchesTheFinder) {
  auto bridge = Bridge::standard();
  const auto notes = bridge.system->app(501);
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(*notes, (quaymate::HelperAppInfo{501, true, false, true, "com.example.notes"}));
  EXPECT_FALSE(bridge.system->app(777).has_value());
  EXPECT_FALSE(bridge.system->app(504)->isRegular);

  // The first call finds a running Finder and reports success. The second finds none and returns
  // false, as does the small desktop, which has no Finder at all.
  EXPECT_TRUE(bridge.system->relaunchFinder());
  EXPECT_FALSE(bridge.system->relaunchFinder())
      << "the Finder has terminated and is not started by the bridge";
  auto small = Bridge(smallDesk());
  EXPECT_FALSE(small.system->relaunchFinder());
}

// The last argument is asked before the key goes out and can still call it off. The same key and
// process give sent or targetRefused depending on nothing but its answer.
TEST(NativeHelperSystemApps, SendsKeysWithTheRecheck) {
  auto bridge = Bridge::standard();
  EXPECT_EQ(bridge.system->sendKey({8, 0x100000}, 501, [] { return true; }),
            quaymate::HelperKeyOutcome::sent);
  EXPECT_EQ(bridge.system->sendKey({8, 0x100000}, 501, [] { return false; }),
            quaymate::HelperKeyOutcome::targetRefused);
}

TEST(NativeHelperSystemApps, ChangesBrightnessOnlyOnABuiltInMainDisplay) {
  struct Level {
    std::mutex mutex;
    std::optional<float> value = 0.5f;
    std::vector<std::pair<std::uint32_t, float>> written;
  };
  auto level = std::make_shared<Level>();
  // Makes a new pair of functions for each bridge over the same level, so the second bridge can be
  // checked against the same list of writes.
  auto source = [level] {
    return quaymatekit::BuiltInBrightnessSource{[level](std::uint32_t) {
                                                  std::lock_guard lock(level->mutex);
                                                  return level->value;
                                                },
                                                [level](std::uint32_t display, float value) {
                                                  std::lock_guard lock(level->mutex);
                                                  level->written.emplace_back(display, value);
                                                  level->value = value;
                                                  return true;
                                                }};
  };
  NativeHelperSystem::Parts parts;
  parts.brightness = source();
  auto bridge = Bridge::standard(std::move(parts));
  // The argument is a change, not a level, and the result is kept between 0 and 1. From 0.5,
  // adding 0.7 gives 1.2 and is written as 1.0; taking off 0.25 gives 0.75; taking off 2.0 would
  // be below zero and is written as 0.0.
  EXPECT_TRUE(bridge.system->changeBrightness(0.7f));
  EXPECT_TRUE(bridge.system->changeBrightness(-0.25f));
  EXPECT_TRUE(bridge.system->changeBrightness(-2.0f));
  const std::vector<std::pair<std::uint32_t, float>> expected{{1, 1.0f}, {1, 0.75f}, {1, 0.0f}};
  EXPECT_EQ(level->written, expected);
  // Without a usable current level there is nothing to add the change to. A missing level and one
  // that is not a number both return false, and the list of writes must stay as it was.
  level->value.reset();
  EXPECT_FALSE(bridge.system->changeBrightness(0.1f)) << "no current level";
  level->value = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(bridge.system->changeBrightness(0.1f)) << "a level that is not a number";
  EXPECT_EQ(level->written, expected);

  NativeHelperSystem::Parts external;
  external.brightness = source();
  // Display 1 is built in here too, but the main display is the external one. The call must refuse
  // instead of falling back to the built-in display.
  auto small = Bridge(smallDesk(), std::move(external));
  level->value = 0.5f;
  level->written.clear();
  EXPECT_FALSE(small.system->changeBrightness(0.1f));
  EXPECT_TRUE(level->written.empty());
}

// ---- the Trash

TEST(NativeHelperSystemTrash, EmptiesOnTheMainQueue) {
  struct Case {
    const char* name;
    std::optional<platform::ScriptError> error;
    bool expected;
  };
  const Case cases[] = {
      {"emptied", std::nullopt, true},
      {"the script reports an error", platform::ScriptError{-1743, "Not authorized."}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto journal = std::make_shared<Journal>();
    NativeHelperSystem::Parts parts;
    parts.emptyViaFinder = [journal, error = c.error] {
      journal->note("empty");
      return error;
    };
    auto bridge = Bridge::standard(std::move(parts));
    std::optional<bool> answer;
    thread::id completedOn;
    bridge.fromConnection([&] {
      bridge.system->emptyTrash([&](bool ok) {
        answer = ok;
        completedOn = std::this_thread::get_id();
      });
    });
    EXPECT_EQ(answer, c.expected);
    EXPECT_EQ(completedOn, bridge.mainThread);
    const auto entries = journal->take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].on, bridge.mainThread);
  }
}

// Nothing may be answered before the main loop runs, even though the call comes from the main
// thread. Without a Finder the answer is false and the emptying function is never reached.
TEST(NativeHelperSystemTrash, DefaultEmptiesThroughTheFinder) {
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "Finder running" : "no Finder");
    auto bridge = Bridge::standard();
    bool emptied = false;
    bridge.events->setFinder(running, [&] { return emptied = true; });
    std::optional<bool> answer;
    bridge.system->emptyTrash([&](bool ok) { answer = ok; });
    EXPECT_FALSE(answer.has_value()) << "asynchronous";
    bridge.desk.mainLoop->runUntilIdle();
    EXPECT_EQ(answer, running);
    EXPECT_EQ(emptied, running);
  }
}

// Keeps each path together with the thread that asked for it. The list has no lock; the test reads
// it only after the call and the main loop have finished.
class RecordingOpener final : public platform::FolderOpener {
 public:
  bool openFolder(const std::string& path) override {
    opened.emplace_back(path, std::this_thread::get_id());
    return true;
  }
  std::vector<std::pair<std::string, thread::id>> opened;
};

// Goes through the sources of the answer in turn. A folder holding only .DS_Store counts as empty.
// The Dock's flag set to true makes it full with the same contents, and with the flag false a real
// file still makes it full, so a false flag does not overrule the folder.
TEST(NativeHelperSystemTrash, ReadsFullnessAndOpensOnTheMainQueue) {
  platformtest::TempFolder folder;
  platformtest::TempFolder::write(folder.path() / "Trash/files/.DS_Store", "x");
  auto opener = std::make_shared<RecordingOpener>();
  NativeHelperSystem::Parts parts;
  parts.trash = platform::TrashFolder(folder / "Trash");
  parts.folderOpener = opener;
  auto bridge = Bridge::standard(std::move(parts));

  EXPECT_FALSE(bridge.system->isTrashFull());
  bridge.dockDomain()->store("trash-full", vidoduro::json::Value(true));
  EXPECT_TRUE(bridge.system->isTrashFull()) << "the Dock's own flag, read after synchronising";
  bridge.dockDomain()->store("trash-full", vidoduro::json::Value(false));
  platformtest::TempFolder::write(folder.path() / "Trash/files/old.txt", "x");
  EXPECT_TRUE(bridge.system->isTrashFull());

  bridge.fromConnection([&] { bridge.system->openTrash(); });
  ASSERT_EQ(opener->opened.size(), 1u);
  // The folder opened is the one holding the trashed files, not the Trash folder above it.
  EXPECT_EQ(opener->opened[0].first, folder / "Trash/files");
  EXPECT_EQ(opener->opened[0].second, bridge.mainThread);
}

// ---- media players

platform::SimulatedAppleEvents::Player player() {
  platform::SimulatedAppleEvents::Player p;
  p.eventClass = vidoduro::fourCharCode("hook");
  p.stateCode = vidoduro::fourCharCode("kPSP");
  p.trackName = "So What";
  p.artist = "Miles Davis";
  return p;
}

// Separates two failures that the caller sees differently. A silent player was sent the event and
// gives systemRefused; with automation denied, permissionMissing comes back and no event may
// leave. In that row the prompt's answer is denied as well, so asking the user does not open a way
// through.
TEST(NativeHelperSystemMedia, CommandsRunOnTheMediaQueueWithThreeSeconds) {
  using Permission = platform::SimulatedAppleEvents::Permission;
  struct Case {
    const char* name;
    std::function<void(platform::SimulatedAppleEvents::Player&)> script;
    std::optional<HelperFailure> expected;
    bool sends;  // an event reaches the player
  };
  const Case cases[] = {
      {"answered", [](auto&) {}, std::nullopt, true},
      {"does not answer", [](auto& p) { p.responds = false; }, HelperFailure::systemRefused, true},
      {"automation refused", [](auto& p) { p.permission = p.promptAnswer = Permission::denied; },
       HelperFailure::permissionMissing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bridge = Bridge::standard();
    auto p = player();
    c.script(p);
    bridge.events->setPlayer(510, p);
    Awaited<std::optional<HelperFailure>> result;
    bridge.fromConnection([&] {
      bridge.system->mediaCommand(vidoduro::MediaPlayer::music, 510,
                                  vidoduro::MediaCommand::playPause, result.completion());
    });
    const auto [failure, on] = result.get();
    EXPECT_EQ(failure, c.expected);
    const auto mediaThread = bridge.threadOf(*bridge.system->mediaQueue());
    EXPECT_EQ(on, mediaThread);
    int sends = 0;
    for (const auto& e : bridge.journal->take()) {
      // The journal also holds other entries, such as those of the Dock backend, and only sends
      // are of interest here. Counting them lets the final check tell a refused command from an
      // unanswered one.
      if (e.what.rfind("send", 0) != 0) continue;
      ++sends;
      EXPECT_EQ(e.what, "send " + std::to_string(3.0));
      EXPECT_EQ(e.on, mediaThread);
    }
    EXPECT_EQ(sends > 0, c.sends);
  }
}

TEST(NativeHelperSystemMedia, NowPlayingOnTheMediaQueue) {
  auto bridge = Bridge::standard();
  bridge.events->setPlayer(510, player());
  Awaited<vidoduro::MediaNowPlaying> result;
  // Called from the main thread, which then blocks in get without running the loop. The answer can
  // arrive only if no part of the query needs the main queue.
  bridge.system->mediaNowPlaying(vidoduro::MediaPlayer::music, 510, result.completion());
  const auto [playing, on] = result.get();
  EXPECT_EQ(playing, (vidoduro::MediaNowPlaying{vidoduro::MediaPlaybackState::playing, "So What",
                                                "Miles Davis"}));
  EXPECT_EQ(on, bridge.threadOf(*bridge.system->mediaQueue()));
}

}  // namespace

TEST(NativeHelperSystemDock, ChangeThatStopsAtARefusedWriteIsNotReportedDone) {
  // A full disk: the preference store refuses to write. The step stops there, the stored values
  // stay as they were, and the request is answered systemRefused rather than done.
  auto desk = platformtest::Desk::standard();
  desk.model->setTrusted(true);
  auto& preferences = dynamic_cast<platform::MemoryPreferences&>(*desk.sys.preferences);
  auto dock = preferences.memoryDomain(platform::dockPreferenceDomain);
  auto defaults = preferences.memoryDomain(vidoduro::HelperProtocol::helperBundleIdentifier);
  auto system = quaymate::makeNativeHelperSystem(desk.sys);
  auto executor = std::make_shared<quaymate::HelperExecutor>(
      system, quaymate::HelperWindowEvents::make(desk.mainLoop));
  // Sends the request through the executor, as a client's request would go, and returns whatever
  // reply has arrived by the time perform returns. The main loop is not run, so a late reply would
  // leave this empty and fail the comparison.
  auto ask = [&](bool hidden) {
    std::optional<vidoduro::HelperReply> answer;
    executor->perform(vidoduro::HelperRequest::setSystemDockHidden(hidden),
                      [&](vidoduro::HelperReply reply) { answer = std::move(reply); });
    return answer;
  };
  const auto dockBefore = dock->stored(), defaultsBefore = defaults->stored();
  // Both domains refuse: the Dock's own preferences and the helper's, where the values to restore
  // are kept. Comparing each with its earlier snapshot shows that no half-made change is left in
  // either.
  for (const auto& domain : {dock, defaults}) domain->setSynchronizeFails(true);
  // Checked at two levels: the system returns false, and the executor has to turn that false into
  // systemRefused and not report the request as done.
  EXPECT_FALSE(system->setSystemDockHidden(true));
  EXPECT_EQ(ask(true), vidoduro::HelperReply::failed(HelperFailure::systemRefused));
  EXPECT_EQ(dock->stored(), dockBefore);
  EXPECT_EQ(defaults->stored(), defaultsBefore);
  EXPECT_FALSE(system->systemDock().hiddenByPelmora);
  // With room again the same request goes through.
  for (const auto& domain : {dock, defaults}) domain->setSynchronizeFails(false);
  EXPECT_EQ(ask(true), vidoduro::HelperReply::done());
  EXPECT_TRUE(system->systemDock().hiddenByPelmora);
  EXPECT_EQ(ask(false), vidoduro::HelperReply::done());
}
