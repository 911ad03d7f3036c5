/*
 * Exercises HelperExecutor against a FakeHelperSystem, so requests are judged by the reply they
 * produce and by the calls that reach the system. The ExecutorTest fixture owns the fake, a manual
 * scheduler and a settable clock, and run() sends one request and hands back its single reply.
 * Tests script the fake's answers first, send requests, then read its call log and recorded
 * arguments. Window and menu handles live in the executor, so an app has to be listed before one
 * of its windows or entries can be named. The queue test replaces run() with its own gated
 * collection, because there some replies arrive after perform has returned.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Quaymate/FakeHelperSystem.hpp"
#include "Quaymate/RequestExecutor.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace quaymate {
namespace {

using testing::elementId;
using ::testing::ElementsAre;
using testing::fakeElement;
using testing::FakeHelperSystem;
using ::testing::IsEmpty;
using vidoduro::HelperFailure;
using vidoduro::HelperOperation;
using vidoduro::HelperPermission;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
using vidoduro::HelperWindowAction;
using vidoduro::MediaPlayer;
using vidoduro::Point;
using vidoduro::Rect;
using vidoduro::Size;
using Outcome = quaymatekit::WindowFrameWriter::Outcome;

// Added to the fixture as the frontmost app, which is why key commands reach it and are refused
// for viewer.
constexpr std::int32_t editor = 100;  // a regular app
constexpr std::int32_t viewer = 200;  // another regular app
// Registered under the identifier com.apple.finder. Quitting and menu reading treat that app
// differently from other regular apps.
constexpr std::int32_t finder = 300;

HelperReply failed(HelperFailure failure) { return HelperReply::failed(failure); }

// A valid zone, so a clamp request built from it passes the request check and gets as far as the
// permission check. The strip is 4 high at y 1076 and so ends at 1080.
vidoduro::PinGuardZone zone() {
  return vidoduro::PinGuardZone{
      "D1",        vidoduro::DockEdge::bottom, Rect{{0, 1076}, {1920, 4}}, 1075, std::nullopt,
      std::nullopt};
}

// The id decides the element, and equal ids give equal elements, so a second listed(2) stands for
// the same window as the first. The frame moves with the id too: listed(3) starts at x 30. The
// flag before the number is true just for id 1, and number stays 0 unless a test passes one.
HelperListedWindow listed(int id, std::string title = "Window", std::uint32_t number = 0) {
  return HelperListedWindow{
      std::move(title), Rect{{10.0 * id, 20}, {400, 300}}, false, fakeElement(id), id == 1, number};
}

// The entry has to be built before the title is moved into the item, because it needs its own copy
// of the same text. Only a Command-N item carries a key, "n" with the value 0; for others both
// optionals stay empty.
HelperMenuPlan::Item menuItem(int element, std::string title, bool isCommandN = false) {
  quaymatekit::AppMenuAccess::MenuEntry entry{
      title, true, isCommandN ? std::optional<std::string>("n") : std::nullopt,
      isCommandN ? std::optional<std::int64_t>(0) : std::nullopt};
  return HelperMenuPlan::Item{std::move(title), fakeElement(element), entry, isCommandN};
}

// Members are initialised in declaration order and makeExecutor() reads system and scheduler, so
// executor must stay declared after them. The constructor body runs later still, which is fine for
// the apps: the executor shares the fake and looks them up per request.
class ExecutorTest : public ::testing::Test {
 protected:
  ExecutorTest() {
    system->addApp(editor, "com.example.editor", true);
    system->addApp(viewer, "com.example.viewer");
    system->addApp(finder, "com.apple.finder");
  }

  // Models a further connection to the same system: the fake and the scheduler are shared, while
  // handles and window events belong to each executor. The clock lambda reads now through this, so
  // assigning to now moves time for every executor made here.
  std::shared_ptr<HelperExecutor> makeExecutor() {
    return std::make_shared<HelperExecutor>(system, HelperWindowEvents::make(scheduler),
                                            [this] { return now; });
  }

  // Runs one request and answers its one reply; fails the test unless exactly one came back
  // before perform returned.
  HelperReply run(const HelperRequest& request, HelperExecutor* on = nullptr) {
    // The callback writes into this local by reference, so run() suits only requests whose
    // completion fires before perform returns. A reply arriving later would write to a vector that
    // no longer exists.
    std::vector<HelperReply> replies;
    (on ? *on : *executor).perform(request, [&](HelperReply reply) {
      replies.push_back(std::move(reply));
    });
    // Checks for silence and for double replies at once. It does not end the test, so the next
    // line must still cope with an empty vector.
    EXPECT_EQ(replies.size(), 1u) << request.kindName();
    // With no reply, front() would be undefined, so noReply is substituted. The count above has
    // already failed the test by then.
    return replies.empty() ? failed(HelperFailure::noReply) : replies.front();
  }

  // Lists the app's windows and returns their handles in listing order. Tests also call it just
  // for its side effect: the listing is what registers handles in the executor and drops those of
  // windows that have gone.
  std::vector<std::uint32_t> listIds(std::int32_t pid, HelperExecutor* on = nullptr) {
    auto reply = run(HelperRequest::windows(pid), on);
    std::vector<std::uint32_t> ids;
    if (auto windows = reply.as<HelperReply::Windows>()) {
      for (const auto& window : windows->windows) ids.push_back(window.id);
    } else {
      ADD_FAILURE() << "no window list";
    }
    return ids;
  }

  std::shared_ptr<FakeHelperSystem> system = std::make_shared<FakeHelperSystem>();
  std::shared_ptr<vidoduro::dispatch::ManualScheduler> scheduler =
      std::make_shared<vidoduro::dispatch::ManualScheduler>();
  // The picture limiter is driven by this clock. It starts well above zero so that a test can also
  // move it backwards.
  double now = 500;
  std::shared_ptr<HelperExecutor> executor = makeExecutor();
};

// ---- offered operations and the checks before dispatch

TEST(ExecutorOperations, OffersAllButAvoidAndMakeRoom) {
  const auto& offered = HelperExecutor::operations();
  // Checked beside the full name list below, so adding or removing an operation means updating
  // both the count and the names.
  EXPECT_EQ(offered.size(), 19u);
  EXPECT_EQ(offered.count(HelperOperation::windowAvoid), 0u);
  EXPECT_EQ(offered.count(HelperOperation::fullScreenMakeRoom), 0u);
  std::vector<std::string> names;
  for (auto operation : offered) names.emplace_back(vidoduro::caseName(operation));
  // ElementsAre compares position by position, so the names are sorted to make the result
  // independent of the order in which operations() yields them.
  std::sort(names.begin(), names.end());
  EXPECT_THAT(names, ElementsAre("appMenuEntries", "badges", "displayBrightness", "keyCommand",
                                 "mediaControl", "quitApp", "relaunchFinder", "showAllWindows",
                                 "systemDockEdgeClamp", "systemDockHide", "systemDockRead",
                                 "systemDockRestore", "trashEmpty", "trashShow", "windowAction",
                                 "windowEvents", "windowList", "windowPicture", "windowPlace"));
}

// Pins the order of the checks: request problem first, then whether the operation is offered, then
// permission. The order is visible to the user, since a request that fails either of the first two
// must not raise a permission prompt.
TEST_F(ExecutorTest, ChecksRunInOrderInvalidUnsupportedPermission) {
  // With nothing granted, a row answered with done proves that its request needs no permission,
  // and a row answered invalidRequest or unsupported proves that this check came before the
  // permission one.
  system->granted.clear();
  struct Case {
    const char* name;
    HelperRequest request;
    HelperReply expected;
    // The permission expected to be asked for, or nullopt when no prompt may appear.
    std::optional<HelperPermission> prompted;
  };
  const Case cases[] = {
      // A problem wins over an operation not offered and over a missing permission.
      {"invalid avoid", HelperRequest::avoid(0, 1, Rect{{0, 0}, {100, 100}}),
       failed(HelperFailure::invalidRequest), std::nullopt},
      {"invalid windows", HelperRequest::windows(-3), failed(HelperFailure::invalidRequest),
       std::nullopt},
      {"invalid picture size", HelperRequest::windowPicture(5, 1),
       failed(HelperFailure::invalidRequest), std::nullopt},
      // Not offered wins over the missing permission: no prompt.
      {"avoid", HelperRequest::avoid(editor, 1, Rect{{0, 0}, {100, 100}}),
       failed(HelperFailure::unsupported), std::nullopt},
      {"makeRoom", HelperRequest::makeRoom(editor, 1, Rect{{0, 0}, {100, 100}}),
       failed(HelperFailure::unsupported), std::nullopt},
      {"windows", HelperRequest::windows(editor), failed(HelperFailure::permissionMissing),
       HelperPermission::accessibility},
      {"picture", HelperRequest::windowPicture(5, 256), failed(HelperFailure::permissionMissing),
       HelperPermission::screenRecording},
      {"clamp with zones", HelperRequest::edgeClamp({zone()}),
       failed(HelperFailure::permissionMissing), HelperPermission::accessibility},
      {"hide", HelperRequest::setSystemDockHidden(true), failed(HelperFailure::permissionMissing),
       HelperPermission::accessibility},
      // These need no permission and are served without one.
      {"clamp off", HelperRequest::edgeClamp({}), HelperReply::done(), std::nullopt},
      {"show", HelperRequest::setSystemDockHidden(false), HelperReply::done(), std::nullopt},
      {"unwatch", HelperRequest::unwatchWindows(editor), HelperReply::done(), std::nullopt},
      {"trash full", HelperRequest::trashFull(), HelperReply::trashFull(false), std::nullopt},
      // The old media command is answered unsupported although mediaControl is offered.
      {"media", HelperRequest::media(vidoduro::HelperMediaCommand::playPause),
       failed(HelperFailure::unsupported), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The "invalid" prefix of a row name has meaning here. Such a row must hold a request that
    // reports a problem itself; otherwise its expected reply could come about for another reason.
    ASSERT_TRUE(c.request.problem() || std::string(c.name).rfind("invalid", 0) != 0);
    // The fake's log grows across requests, so it is emptied per row. The count of two below
    // depends on that.
    system->clearCalls();
    EXPECT_EQ(run(c.request), c.expected);
    const auto calls = system->calls();
    std::vector<std::string> prompts;
    for (const auto& call : calls) {
      if (call.name == "requestPermission") prompts.push_back(call.detail);
    }
    if (c.prompted) {
      EXPECT_THAT(prompts, ElementsAre(std::string(vidoduro::caseName(*c.prompted))));
      // Nothing beyond the permission test and the prompt reached the system.
      EXPECT_EQ(calls.size(), 2u);
    } else {
      EXPECT_THAT(prompts, IsEmpty());
    }
  }
}

// The executor passes on every missing permission and does not remember having asked. Showing the
// prompt once is decided behind requestPermission, which is why it also holds across two executors
// that share one system.
TEST_F(ExecutorTest, PromptIsShownOncePerPermissionAcrossConnections) {
  system->granted.clear();
  auto second = makeExecutor();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(run(HelperRequest::windows(editor)), failed(HelperFailure::permissionMissing));
    // Badges need the same permission as the window list, so this second connection asks for
    // accessibility again and must not cause a second prompt.
    EXPECT_EQ(run(HelperRequest::badges(), second.get()), failed(HelperFailure::permissionMissing));
  }
  // Three rounds with one request on each of two connections give six calls, against a single
  // prompt shown.
  EXPECT_EQ(system->count("requestPermission"), 6u);  // asked every time, shown once
  EXPECT_EQ(system->promptsShown[HelperPermission::accessibility], 1);
  EXPECT_EQ(system->promptsShown[HelperPermission::screenRecording], 0);
  // A different permission has its own first time, so the earlier accessibility prompt does not
  // suppress this one.
  EXPECT_EQ(run(HelperRequest::windowPicture(4, 64)), failed(HelperFailure::permissionMissing));
  EXPECT_EQ(system->promptsShown[HelperPermission::screenRecording], 1);

  system->granted.insert(HelperPermission::accessibility);
  // The fake has no badge labels yet, so systemRefused shows that the request got past the
  // permission check and reached the system.
  EXPECT_EQ(run(HelperRequest::badges()), failed(HelperFailure::systemRefused));  // served now
}

// markAsked must test and set in one step. The 8 threads make 800 calls, 400 per permission, and
// exactly one call per permission may return true, so the total is 2. A separate check and store
// would let two threads both count as first.
TEST(PromptedPermissions, FirstAskerWinsAmongManyThreads) {
  PromptedPermissions prompted;
  // Atomic because several threads may increment it at the same moment.
  std::atomic<int> firsts{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        if (prompted.markAsked(i % 2 ? HelperPermission::accessibility
                                     : HelperPermission::screenRecording))
          ++firsts;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(firsts.load(), 2);
  EXPECT_TRUE(prompted.wasAsked(HelperPermission::accessibility));
}

// missingPermissions() is a plain query: it reports accessibility before screenRecording and asks
// for nothing, as the zero count at the end shows.
TEST_F(ExecutorTest, MissingPermissionsInDeclarationOrderWithoutPrompt) {
  EXPECT_THAT(executor->missingPermissions(), IsEmpty());
  system->granted.clear();
  EXPECT_THAT(executor->missingPermissions(),
              ElementsAre(HelperPermission::accessibility, HelperPermission::screenRecording));
  // Assigning replaces the whole set, so exactly one permission is granted from here on.
  system->granted = {HelperPermission::accessibility};
  EXPECT_THAT(executor->missingPermissions(), ElementsAre(HelperPermission::screenRecording));
  EXPECT_EQ(system->count("requestPermission"), 0u);
}

// ---- target apps

TEST_F(ExecutorTest, RequestsForAnythingButARunningRegularAppAreRefused) {
  system->apps[11] = HelperAppInfo{11, false, false, true, "com.example.agent"};  // not regular
  system->apps[12] = HelperAppInfo{12, true, true, true, "com.example.gone"};     // terminated
  // The helper's own process is made a running, regular, frontmost app, so the refusal must come
  // from its being the helper itself.
  system->addApp(system->ownPid, "com.Orvell.Pelmora.Helper", true);
  // One pid for each reason to refuse: the helper itself, an app that is not regular, a terminated
  // app, and 404, which the fake does not know.
  const std::int32_t pids[] = {system->ownPid, 11, 12, 404};
  for (std::int32_t pid : pids) {
    SCOPED_TRACE(pid);
    system->clearCalls();
    // One request of each kind that names a target process. A new kind that takes a pid belongs in
    // this list, so that it gets the same target check.
    const HelperRequest requests[] = {
        HelperRequest::windows(pid),
        HelperRequest::windowAction(pid, 1, HelperWindowAction::raise),
        HelperRequest::placeWindow(pid, 1, Rect{{0, 0}, {100, 100}}),
        HelperRequest::quit(pid, false),
        HelperRequest::key(vidoduro::HelperKeyCommand::copy, pid),
        HelperRequest::watchWindows(pid),
        HelperRequest::appMenuEntries(pid),
        HelperRequest::performAppMenuEntry(pid, 1),
        HelperRequest::mediaNowPlaying(MediaPlayer::music, pid),
        HelperRequest::mediaCommand(MediaPlayer::music, pid, vidoduro::MediaCommand::next),
    };
    for (const auto& request : requests) {
      SCOPED_TRACE(std::string(request.kindName()));
      EXPECT_EQ(run(request), failed(HelperFailure::targetRefused));
    }
    // Looking up permissions and the app is harmless, so those two calls are allowed. Anything
    // else in the log would mean that the system had been touched before the target was checked.
    for (const auto& name : system->callNames()) {
      EXPECT_TRUE(name == "isGranted" || name == "app") << name << " reached the system";
    }
  }
}

// ---- window handles

TEST_F(ExecutorTest, WindowsKeepTheirHandlesWhileTheirElementStays) {
  // The elements are new, so the counter hands out 1, 2 and 3 in listing order.
  system->windowLists[editor] = {listed(1), listed(2), listed(3)};
  EXPECT_THAT(listIds(editor), ElementsAre(1u, 2u, 3u));

  // Window 2 closed, window 4 opened; the elements come back as new references of the same objects.
  system->windowLists[editor] = {listed(3), listed(1), listed(4)};
  // Windows 3 and 1 are recognised by equal elements and keep their handles despite the new order.
  // Element 4 is new and takes the next number, 4, rather than the freed 2.
  EXPECT_THAT(listIds(editor), ElementsAre(3u, 1u, 4u));

  // Handle 2 went when its window was absent from the latest listing. A stale handle must be
  // refused rather than reach some other window.
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 2, HelperWindowAction::close)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 4, HelperWindowAction::minimize)),
            HelperReply::done());
  // One recorded action, not two: the refused close never got to the system.
  ASSERT_EQ(system->windowActions.size(), 1u);
  EXPECT_EQ(system->windowActions[0], std::make_pair(HelperWindowAction::minimize, 4));
}

// Element 9 comes back as handle 1, so the handle is drawn from the executor's counter and says
// nothing about the element. The other listed values pass through unchanged.
TEST_F(ExecutorTest, WindowListCarriesTheListedValues) {
  HelperListedWindow window{"Report", Rect{{5, 6}, {700, 500}}, true, fakeElement(9), true, 77};
  system->windowLists[editor] = {window};
  auto reply = run(HelperRequest::windows(editor));
  EXPECT_EQ(reply, HelperReply::windows({vidoduro::HelperWindow{
                       1, "Report", Rect{{5, 6}, {700, 500}}, true, true, 77}}));
}

TEST_F(ExecutorTest, HandlesBelongToOneProcessAndOneConnection) {
  system->windowLists[editor] = {listed(1), listed(2)};
  system->windowLists[viewer] = {listed(10)};
  EXPECT_THAT(listIds(editor), ElementsAre(1u, 2u));
  // One counter serves all apps of a connection, so viewer continues at 3 instead of starting
  // again at 1. That keeps a handle from naming windows in two apps at once.
  EXPECT_THAT(listIds(viewer), ElementsAre(3u));

  // Another process's handle names nothing here.
  EXPECT_EQ(run(HelperRequest::windowAction(viewer, 1, HelperWindowAction::raise)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(run(HelperRequest::windowAction(viewer, 3, HelperWindowAction::raise)),
            HelperReply::done());

  // A second connection starts at 1 and knows none of the first one's handles.
  auto second = makeExecutor();
  // Handle 1 is live on the first connection, but the second has listed nothing yet, so it must
  // refuse. Handles are never looked up across executors.
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 1, HelperWindowAction::raise), second.get()),
            failed(HelperFailure::targetRefused));
  EXPECT_THAT(listIds(viewer, second.get()), ElementsAre(1u));
}

// A listing replaces only the entries of the app listed. Viewer's empty list drops handle 2, while
// editor's handle 1 stays usable although editor was not listed again.
TEST_F(ExecutorTest, ListingOfOneAppLeavesOtherAppsHandlesAlone) {
  system->windowLists[editor] = {listed(1)};
  system->windowLists[viewer] = {listed(2)};
  listIds(editor);
  listIds(viewer);
  system->windowLists[viewer] = {};
  EXPECT_THAT(listIds(viewer), IsEmpty());
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 1, HelperWindowAction::raise)),
            HelperReply::done());
  EXPECT_EQ(run(HelperRequest::windowAction(viewer, 2, HelperWindowAction::raise)),
            failed(HelperFailure::targetRefused));
}

// Covers the two stages that keep the window table bounded. The size is tested when a listing
// starts, not while it adds entries, so one large listing may take the table past 1024; the next
// one then prunes terminated apps and, if that is not enough, clears everything.
TEST_F(ExecutorTest, FullWindowTableIsPrunedToRunningAppsThenEmptied) {
  constexpr std::int32_t big = 400, small = 500, gone = 600;
  system->addApp(big);
  system->addApp(small);
  system->addApp(gone);
  auto many = [](int first, int count) {
    std::vector<HelperListedWindow> windows;
    for (int i = 0; i < count; ++i) windows.push_back(listed(first + i));
    return windows;
  };
  system->windowLists[big] = many(1, 1000);
  system->windowLists[gone] = many(5000, 30);
  system->windowLists[small] = many(9000, 1);
  listIds(big);   // handles 1...1000
  listIds(gone);  // 1001...1030
  // Marked only after its listing: a terminated app could not be listed, and its 30 entries must
  // be in the table for pruning to find them.
  system->apps[gone].isTerminated = true;

  // 1030 entries: the terminated app's go, and 1000 are left, below the limit.
  listIds(small);
  EXPECT_EQ(run(HelperRequest::windowAction(big, 1, HelperWindowAction::raise)),
            HelperReply::done());

  // Still 1024 or more after pruning: the table is emptied before the listing.
  system->windowLists[small] = many(9000, 30);
  // Element 9000 keeps handle 1031 and the 29 new windows take 1032 to 1060. The listing starts at
  // 1001 entries, so nothing is pruned before it.
  listIds(small);  // 1000 + 30 = 1030 entries
  system->windowLists[viewer] = {listed(20000)};
  // This listing finds 1030 entries, all of running apps, so pruning frees none and the table is
  // cleared. Clients of every app then have to list again before their handles work.
  listIds(viewer);
  EXPECT_EQ(run(HelperRequest::windowAction(big, 1, HelperWindowAction::raise)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(run(HelperRequest::windowAction(small, 1031, HelperWindowAction::raise)),
            failed(HelperFailure::targetRefused));
}

// take() returns the first free handle at or after next, steps from 4294967295 to 1, and leaves
// next just behind the handle it gave. For next 4294967295 with 4294967295, 1 and 2 in use, it
// passes all three, returns 3 and leaves 4.
TEST(HelperHandles, CountOnFromOneAfterTheLastAndSkipHandlesInUse) {
  struct Case {
    const char* name;
    std::uint32_t next;
    std::set<std::uint32_t> inUse;
    std::uint32_t taken;
    std::uint32_t nextAfter;
  };
  const Case cases[] = {
      {"first", 1, {}, 1, 2},
      {"last", 4294967295u, {}, 4294967295u, 1},
      {"wrapped past live handles", 4294967295u, {4294967295u, 1, 2}, 3, 4},
      {"live handle at the counter", 7, {7, 8}, 9, 10},
      {"zero is never given", 0, {}, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // take() changes the counter it is given, so it gets a copy and the row itself stays const.
    std::uint32_t next = c.next;
    EXPECT_EQ(HelperHandles::take(next, [&](std::uint32_t h) { return c.inUse.count(h) != 0; }),
              c.taken);
    EXPECT_EQ(next, c.nextAfter);
  }
}

// After a wrap the counter meets handles that are still live. Giving one out again would make a
// client's old handle act on a different window, for instance closing the wrong one.
TEST_F(ExecutorTest, HandlesWrapToOneAndSkipThoseStillHeld) {
  system->windowLists[editor] = {listed(1), listed(2), listed(3)};
  EXPECT_THAT(listIds(editor), ElementsAre(1u, 2u, 3u));

  // Four billion handles later the counter comes round to windows that were never closed.
  executor->setNextHandlesForTesting(4294967295u, 1);
  system->windowLists[viewer] = {listed(10), listed(11), listed(12)};
  // The first new window takes 4294967295. The counter then wraps to 1, finds 1, 2 and 3 held by
  // editor, and goes on to 4 and 5.
  EXPECT_THAT(listIds(viewer), ElementsAre(4294967295u, 4u, 5u));
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 2, HelperWindowAction::close)),
            HelperReply::done());
  EXPECT_EQ(system->windowActions.back(), std::make_pair(HelperWindowAction::close, 2));
  EXPECT_EQ(run(HelperRequest::windowAction(viewer, 4, HelperWindowAction::close)),
            HelperReply::done());
  // Handle 4 belongs to viewer's second window, element 11, which shows that each handle still
  // leads to its own element after the wrap.
  EXPECT_EQ(system->windowActions.back(), std::make_pair(HelperWindowAction::close, 11));
}

// The handles an app held before the listing must count as used until the whole new list has been
// handled. If they were dropped first, element 3 would take 2 here and collide with the window
// that keeps 2 one place later.
TEST_F(ExecutorTest, NewWindowDoesNotTakeTheHandleOfAWindowStillToComeInTheSameListing) {
  system->windowLists[editor] = {listed(1), listed(2)};
  EXPECT_THAT(listIds(editor), ElementsAre(1u, 2u));
  executor->setNextHandlesForTesting(2, 1);
  // The new window comes first; window 2 keeps handle 2 further down the list.
  system->windowLists[editor] = {listed(3), listed(2)};
  EXPECT_THAT(listIds(editor), ElementsAre(3u, 2u));
  EXPECT_EQ(run(HelperRequest::windowAction(editor, 3, HelperWindowAction::raise)),
            HelperReply::done());
  EXPECT_EQ(system->windowActions.back(), std::make_pair(HelperWindowAction::raise, 3));
}

// Menu handles follow the same wrap rule as window handles, with a counter of their own.
TEST_F(ExecutorTest, MenuHandlesWrapPastEntriesStillHeld) {
  system->menuPlans[editor] =
      HelperMenuPlan{menuItem(1, "New Window", true), std::nullopt, {menuItem(2, "New Tab")}};
  // No choice group and no other entries, so each listing of viewer uses up exactly one handle.
  system->menuPlans[viewer] = HelperMenuPlan{menuItem(10, "New Document", true), std::nullopt, {}};
  run(HelperRequest::appMenuEntries(editor));  // 1 and 2
  executor->setNextHandlesForTesting(1, 4294967295u);
  auto reply = run(HelperRequest::appMenuEntries(viewer));
  EXPECT_EQ(reply.as<HelperReply::AppMenuEntries>()->entries.newWindow->handle, 4294967295u);
  // A new listing gives new handles even for an unchanged menu. The counter passes 1 and 2, both
  // held by editor, so the entry now has handle 3.
  run(HelperRequest::appMenuEntries(viewer));  // the counter is at 1 now, which editor still holds
  // Editor's handle 1 must still press editor's item 1 although the counter has passed over that
  // number.
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 1)), HelperReply::done());
  EXPECT_EQ(system->lastMenuPress->item, 1);
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(viewer, 3)), HelperReply::done());
  EXPECT_EQ(system->lastMenuPress->item, 10);
}

// ---- window requests

TEST_F(ExecutorTest, PlaceWindowChecksDisplayAndFrameThenWrites) {
  const Rect display{{0, 0}, {1920, 1080}};
  const Rect current{{10, 20}, {400, 300}};
  const Rect wanted{{100, 100}, {800, 600}};
  system->windowLists[editor] = {listed(1)};
  listIds(editor);
  struct Case {
    const char* name;
    bool hasDisplay;
    bool hasFrame;
    Outcome outcome;
    HelperReply expected;
    bool writes;
  };
  // The last two rows leave the outcome at moved, so a write that slipped through would be
  // answered with done. Their refusals can therefore come only from the checks before the write.
  const Case cases[] = {
      {"moved", true, true, Outcome::moved, HelperReply::done(), true},
      {"unchanged", true, true, Outcome::unchanged, failed(HelperFailure::systemRefused), true},
      {"does not fit", true, true, Outcome::doesNotFit, failed(HelperFailure::systemRefused), true},
      {"on no display", false, true, Outcome::moved, failed(HelperFailure::targetRefused), false},
      {"frame unreadable", true, false, Outcome::moved, failed(HelperFailure::targetRefused),
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system->displays = c.hasDisplay ? std::vector<Rect>{display} : std::vector<Rect>{};
    system->frames.clear();
    if (c.hasFrame) system->frames[fakeElement(1)] = current;
    system->frameOutcome = c.outcome;
    // Cleared per row, so that the write of an earlier row cannot pass for one made by this row.
    system->lastFrameWrite.reset();
    system->clearCalls();
    EXPECT_EQ(run(HelperRequest::placeWindow(editor, 1, wanted)), c.expected);
    // Fatal on a mismatch, because the block below dereferences lastFrameWrite.
    ASSERT_EQ(system->lastFrameWrite.has_value(), c.writes);
    for (const auto& call : system->calls()) {
      if (call.name == "displayBounds") {
        // 100 + 800 / 2 = 500 and 100 + 600 / 2 = 400. The display is chosen by where the window
        // is going, not by where it is now, whose centre would be 210,170.
        EXPECT_EQ(call.detail, "500,400");  // the wanted frame's centre
      }
    }
    if (c.writes) {
      EXPECT_EQ(system->lastFrameWrite->window, 1);
      EXPECT_EQ(system->lastFrameWrite->frame, wanted);
      EXPECT_EQ(system->lastFrameWrite->current, current);
      EXPECT_EQ(system->lastFrameWrite->within, display);
    }
  }
  // Only handle 1 was ever given out, so handle 2 is refused.
  EXPECT_EQ(run(HelperRequest::placeWindow(editor, 2, wanted)),
            failed(HelperFailure::targetRefused));
}

// Pictures draw on an allowance of 60 that refills at 30 per unit of the clock. The clock stands
// still during each loop, so the 61st request finds the allowance used up.
TEST_F(ExecutorTest, PicturesAreLimitedToABurstAndARefillRate) {
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(run(HelperRequest::windowPicture(5, 256)).as<HelperReply::Picture>()) << i;
  EXPECT_EQ(run(HelperRequest::windowPicture(5, 256)), failed(HelperFailure::systemRefused));
  // The count stays at 60, so the refused request was stopped before it could cost the system a
  // capture.
  EXPECT_EQ(system->count("picture"), 60u);

  // 1/30 of a unit earns exactly one picture. The extra 1e-9 keeps floating-point rounding from
  // leaving the allowance a hair below one.
  now += 1.0 / 30 + 1e-9;
  EXPECT_TRUE(run(HelperRequest::windowPicture(5, 256)).as<HelperReply::Picture>());
  EXPECT_EQ(run(HelperRequest::windowPicture(5, 256)), failed(HelperFailure::systemRefused));

  // A long pause refills to 60 and no further.
  now += 3600;
  for (int i = 0; i < 60; ++i)
    ASSERT_TRUE(run(HelperRequest::windowPicture(5, 256)).as<HelperReply::Picture>()) << i;
  EXPECT_EQ(run(HelperRequest::windowPicture(5, 256)), failed(HelperFailure::systemRefused));

  // A clock that goes back refills nothing.
  now -= 100;
  // Elapsed time is negative here and must not add to the allowance. It was used up by the loop
  // above, so the request is still refused.
  EXPECT_EQ(run(HelperRequest::windowPicture(5, 256)), failed(HelperFailure::systemRefused));
}

// The two ways to get no picture stay distinct for the client: refused speaks about the target
// window, failed about the system.
TEST_F(ExecutorTest, PictureResultsBecomeReplies) {
  struct Case {
    const char* name;
    HelperPictureResult result;
    HelperReply expected;
  };
  const Case cases[] = {
      {"png", HelperPictureResult::png({1, 2, 3}), HelperReply::picture({1, 2, 3})},
      {"refused", HelperPictureResult::refused(), failed(HelperFailure::targetRefused)},
      {"failed", HelperPictureResult::failed(), failed(HelperFailure::systemRefused)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    system->pictureResult = c.result;
    system->clearCalls();
    EXPECT_EQ(run(HelperRequest::windowPicture(4242, 512)), c.expected);
    // The permission test may be logged earlier, so the last call is the one to look at. Its
    // detail shows that window number and size are passed on unchanged.
    ASSERT_EQ(system->calls().back().name, "picture");
    EXPECT_EQ(system->calls().back().detail, "4242 512");
  }
}

// ---- other requests

TEST_F(ExecutorTest, EachRequestGoesToItsSystemCallAndBack) {
  vidoduro::HelperSystemDock dock{true, true, true, true, "bottom"};
  system->dock = dock;
  system->badgeLabels = std::map<std::string, std::string>{{"/Applications/Mail.app", "3"}};
  system->trashFullAnswer = true;
  system->nowPlaying =
      vidoduro::MediaNowPlaying(vidoduro::MediaPlaybackState::playing, "Song", "Band");
  // Media requests are served only for a process whose bundle identifier matches the named player,
  // so the rows for 700 need this app.
  system->addApp(700, std::string(vidoduro::bundleIdentifier(MediaPlayer::music)));
  struct Case {
    HelperRequest request;
    // Changes the fake's answers just before the request is sent, mostly to make the system
    // refuse.
    std::function<void(FakeHelperSystem&)> script;
    HelperReply expected;
    std::string call;
    std::string detail;
  };
  // For rows that use the answers set up above as they are.
  const auto none = [](FakeHelperSystem&) {};
  const Case cases[] = {
      {HelperRequest::systemDockState(), none, HelperReply::systemDock(dock), "systemDock", ""},
      {HelperRequest::setSystemDockHidden(true), none, HelperReply::done(), "setSystemDockHidden",
       "true"},
      {HelperRequest::setSystemDockHidden(false), none, HelperReply::done(), "setSystemDockHidden",
       "false"},
      {HelperRequest::setSystemDockHidden(true), [](auto& s) { s.dockChangeAnswer = false; },
       failed(HelperFailure::systemRefused), "setSystemDockHidden", "true"},
      {HelperRequest::setSystemDockHidden(false), [](auto& s) { s.dockChangeAnswer = false; },
       failed(HelperFailure::systemRefused), "setSystemDockHidden", "false"},
      {HelperRequest::forceRestoreSystemDock(), none, HelperReply::done(), "forceRestoreSystemDock",
       ""},
      {HelperRequest::finishSystemDockHide(), none, HelperReply::done(), "finishSystemDockHide",
       ""},
      {HelperRequest::restartIgnoredSystemDockHide(), none, HelperReply::done(),
       "restartIgnoredSystemDockHide", ""},
      {HelperRequest::edgeClamp({zone(), zone()}), none, HelperReply::done(), "setEdgeClamp", "2"},
      {HelperRequest::edgeClamp({}), none, HelperReply::done(), "setEdgeClamp", "0"},
      {HelperRequest::brightness(0.0625f), none, HelperReply::done(), "changeBrightness", "0.0625"},
      {HelperRequest::brightness(-0.5f), [](auto& s) { s.brightnessAnswer = false; },
       failed(HelperFailure::systemRefused), "changeBrightness", "-0.5"},
      {HelperRequest::badges(), none, HelperReply::badges({{"/Applications/Mail.app", "3"}}),
       "badges", ""},
      {HelperRequest::badges(), [](auto& s) { s.badgeLabels.reset(); },
       failed(HelperFailure::systemRefused), "badges", ""},
      {HelperRequest::showAllWindows("/Applications/Mail.app"), none, HelperReply::done(),
       "showAllWindows", "/Applications/Mail.app"},
      {HelperRequest::showAllWindows("/Applications/Mail.app"),
       [](auto& s) { s.showAllAnswer = false; }, failed(HelperFailure::systemRefused),
       "showAllWindows", "/Applications/Mail.app"},
      {HelperRequest::trashFull(), none, HelperReply::trashFull(true), "isTrashFull", ""},
      {HelperRequest::openTrash(), none, HelperReply::done(), "openTrash", ""},
      {HelperRequest::emptyTrash(), none, HelperReply::done(), "emptyTrash", ""},
      {HelperRequest::emptyTrash(), [](auto& s) { s.emptyTrashAnswer = false; },
       failed(HelperFailure::systemRefused), "emptyTrash", ""},
      {HelperRequest::relaunchFinder(), none, HelperReply::done(), "relaunchFinder", ""},
      {HelperRequest::relaunchFinder(), [](auto& s) { s.relaunchAnswer = false; },
       failed(HelperFailure::systemRefused), "relaunchFinder", ""},
      {HelperRequest::quit(viewer, true), none, HelperReply::done(), "quit", "200 true"},
      {HelperRequest::quit(viewer, false), [](auto& s) { s.quitAnswer = false; },
       failed(HelperFailure::systemRefused), "quit", "200 false"},
      {HelperRequest::mediaNowPlaying(MediaPlayer::music, 700), none,
       HelperReply::mediaNowPlaying(
           vidoduro::MediaNowPlaying(vidoduro::MediaPlaybackState::playing, "Song", "Band")),
       "mediaNowPlaying", "music 700"},
      {HelperRequest::mediaCommand(MediaPlayer::music, 700, vidoduro::MediaCommand::next), none,
       HelperReply::done(), "mediaCommand", "music 700 next"},
      {HelperRequest::mediaCommand(MediaPlayer::music, 700, vidoduro::MediaCommand::previous),
       [](auto& s) { s.mediaFailure = HelperFailure::permissionMissing; },
       failed(HelperFailure::permissionMissing), "mediaCommand", "music 700 previous"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {}", c.request.kindName(), c.detail));
    FakeHelperSystem::Call last;
    {
      // Each case starts from the fixture's answers.
      auto saved =
          std::make_tuple(system->brightnessAnswer, system->badgeLabels, system->showAllAnswer,
                          system->emptyTrashAnswer, system->relaunchAnswer, system->quitAnswer,
                          system->mediaFailure);
      c.script(*system);
      system->clearCalls();
      EXPECT_EQ(run(c.request), c.expected);
      std::tie(system->brightnessAnswer, system->badgeLabels, system->showAllAnswer,
               system->emptyTrashAnswer, system->relaunchAnswer, system->quitAnswer,
               system->mediaFailure) = saved;
    }
    const auto calls = system->calls();
    // Fatal, because back() on an empty log would be undefined.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, c.call);
    EXPECT_EQ(calls.back().detail, c.detail);
  }
  // The last clamp row sends no zones after an earlier one sent two. An empty list must therefore
  // reach the system and replace the old zones, since that is how the clamp is turned off.
  EXPECT_EQ(system->lastZones, std::vector<vidoduro::PinGuardZone>{});
}

// The Finder is recognised by its bundle identifier. An app without one cannot be matched to the
// Finder, so quitting it goes ahead.
TEST_F(ExecutorTest, QuitRefusesTheFinderAndTriesAppsWithoutIdentifier) {
  EXPECT_EQ(run(HelperRequest::quit(finder, false)), failed(HelperFailure::targetRefused));
  EXPECT_EQ(system->count("quit"), 0u);
  system->addApp(800, std::nullopt);
  EXPECT_EQ(run(HelperRequest::quit(800, false)), HelperReply::done());
  EXPECT_EQ(system->count("quit"), 1u);
}

// Each command maps to one key code and one set of flags. Redo shares key code 6 with undo and
// differs only by the extra flag bit 0x20000.
TEST_F(ExecutorTest, KeyCommandsPostTheirKeysToTheFrontmostApp) {
  struct Case {
    vidoduro::HelperKeyCommand command;
    std::uint16_t keyCode;
    std::uint64_t flags;
  };
  const Case cases[] = {
      {vidoduro::HelperKeyCommand::copy, 8, 0x100000},
      {vidoduro::HelperKeyCommand::paste, 9, 0x100000},
      {vidoduro::HelperKeyCommand::undo, 6, 0x100000},
      {vidoduro::HelperKeyCommand::redo, 6, 0x120000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(vidoduro::caseName(c.command)));
    // Reset per command, so a stroke left from the previous row cannot satisfy the check.
    system->lastKey.reset();
    EXPECT_EQ(run(HelperRequest::key(c.command, editor)), HelperReply::done());
    ASSERT_TRUE(system->lastKey);
    EXPECT_EQ(*system->lastKey, (HelperKeyStroke{c.keyCode, c.flags}));
    // The target is tested a second time right before posting, and this records that it still
    // fitted.
    EXPECT_EQ(system->lastRecheck, true);
  }
}

// The app is checked twice, once when the request arrives and once at the moment of posting. Keys
// go to whatever app is in front, so a change between the two checks must stop them from landing
// in the wrong app.
TEST_F(ExecutorTest, KeyCommandOutcomesAndTheLastMomentCheck) {
  // Running but not frontmost: refused before any key is made.
  EXPECT_EQ(run(HelperRequest::key(vidoduro::HelperKeyCommand::copy, viewer)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(system->count("sendKey"), 0u);

  // An app that is fit but cannot be sent events gives systemRefused, unlike the targetRefused
  // answers around it.
  system->keyOutcome = HelperKeyOutcome::eventsUnavailable;
  EXPECT_EQ(run(HelperRequest::key(vidoduro::HelperKeyCommand::copy, editor)),
            failed(HelperFailure::systemRefused));

  // Each way the app can stop being a fit target between the request and the posting.
  struct Case {
    const char* name;
    std::function<void(HelperAppInfo&)> change;
  };
  const Case cases[] = {
      {"another app came to the front", [](HelperAppInfo& app) { app.isFrontmost = false; }},
      {"terminated", [](HelperAppInfo& app) { app.isTerminated = true; }},
      {"no longer regular", [](HelperAppInfo& app) { app.isRegular = false; }},
  };
  // Back to sent, so the refusals below come from the second check and not from the outcome
  // scripted above.
  system->keyOutcome = HelperKeyOutcome::sent;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A copy, put back at the end of the loop body, so that each row changes exactly one property
    // of a fit app.
    const HelperAppInfo before = system->apps[editor];
    // The hook runs after the request's first check and before the second, which is the gap this
    // test is about.
    system->beforeRecheck = [&] { c.change(system->apps[editor]); };
    EXPECT_EQ(run(HelperRequest::key(vidoduro::HelperKeyCommand::paste, editor)),
              failed(HelperFailure::targetRefused));
    EXPECT_EQ(system->lastRecheck, false);
    system->apps[editor] = before;
  }
  // Here the app vanishes altogether, so the second lookup finds no entry. That must count as
  // unfit just like a changed one.
  system->beforeRecheck = [&] { system->apps.erase(editor); };
  EXPECT_EQ(run(HelperRequest::key(vidoduro::HelperKeyCommand::paste, editor)),
            failed(HelperFailure::targetRefused));
}

// Three mismatches are refused before any media call: an app that is no player, a player other
// than the one named, and an app without an identifier. Unlike quit, a missing identifier is a
// refusal here, because the app cannot be shown to be the named player.
TEST_F(ExecutorTest, MediaRequestsNeedTheNamedPlayer) {
  const std::string music(vidoduro::bundleIdentifier(MediaPlayer::music));
  system->addApp(710, music);
  system->addApp(711, std::nullopt);
  EXPECT_EQ(run(HelperRequest::mediaNowPlaying(MediaPlayer::music, editor)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(run(HelperRequest::mediaNowPlaying(MediaPlayer::spotify, 710)),
            failed(HelperFailure::targetRefused));
  EXPECT_EQ(
      run(HelperRequest::mediaCommand(MediaPlayer::music, 711, vidoduro::MediaCommand::playPause)),
      failed(HelperFailure::targetRefused));
  EXPECT_EQ(system->count("mediaNowPlaying") + system->count("mediaCommand"), 0u);
  EXPECT_TRUE(run(HelperRequest::mediaNowPlaying(MediaPlayer::music, 710))
                  .as<HelperReply::MediaNowPlaying>());
}

// Follows one watch through its life: start, delivery of a change, stop, and the end of the whole
// connection.
TEST_F(ExecutorTest, WatchAndUnwatchGoThroughTheCoalescer) {
  EXPECT_EQ(run(HelperRequest::watchWindows(editor)), HelperReply::done());
  EXPECT_EQ(run(HelperRequest::watchWindows(editor)), HelperReply::done());  // already watched
  // The second watch is answered with done from what is already known. A second observation would
  // need a stop of its own.
  EXPECT_EQ(system->count("observeWindows"), 1u);
  EXPECT_THAT(executor->windowEvents()->watched(), ElementsAre(editor));

  std::vector<std::vector<std::int32_t>> delivered;
  executor->windowEvents()->setDeliver(
      [&](std::vector<std::int32_t> pids) { delivered.push_back(pids); });
  system->fire(editor);
  // Delivery waits on the scheduler, which moves only when told to, so nothing arrives until this
  // step.
  scheduler->advance(1);
  EXPECT_THAT(delivered, ElementsAre(ElementsAre(editor)));

  // Makes the system fail to start an observation, which the client sees as systemRefused.
  system->observeStarts = false;
  EXPECT_EQ(run(HelperRequest::watchWindows(viewer)), failed(HelperFailure::systemRefused));

  EXPECT_EQ(run(HelperRequest::unwatchWindows(editor)), HelperReply::done());
  // Only editor was being observed, so one stop ran; the failed watch on viewer left nothing to
  // stop.
  EXPECT_EQ(system->stopsRun(), 1u);
  EXPECT_EQ(run(HelperRequest::unwatchWindows(editor)), HelperReply::done());  // never fails

  system->observeStarts = true;
  // After end() a watch is refused even though observing would work again, so no observation can
  // begin on a finished connection.
  executor->windowEvents()->end();
  EXPECT_EQ(run(HelperRequest::watchWindows(editor)), failed(HelperFailure::targetRefused));
}

// Pids 1000 to 1127 fill the limit of 128 watched apps. The next is refused, while repeating a
// watch on 1000 succeeds because it takes no further place.
TEST_F(ExecutorTest, WatchingBeyondTheLimitIsRefused) {
  for (std::int32_t pid = 1000; pid < 1128; ++pid) {
    system->addApp(pid);
    ASSERT_EQ(run(HelperRequest::watchWindows(pid)), HelperReply::done());
  }
  system->addApp(1128);
  EXPECT_EQ(run(HelperRequest::watchWindows(1128)), failed(HelperFailure::targetRefused));
  EXPECT_EQ(run(HelperRequest::watchWindows(1000)), HelperReply::done());
}

// ---- menus

TEST_F(ExecutorTest, MenuListingRegistersEachEntryWithANewHandle) {
  HelperMenuPlan plan{
      menuItem(1, "New\tWindow", true),
      HelperMenuPlan::Choices{"New\nProfile", {menuItem(2, "Work"), menuItem(3, "Home")}},
      {menuItem(4, "New Tab"), menuItem(5, "New Private Window")}};
  system->menuPlans[editor] = plan;
  // Window handles and menu handles count separately.
  system->windowLists[editor] = {listed(1), listed(2)};
  listIds(editor);

  auto reply = run(HelperRequest::appMenuEntries(editor));
  auto* entries = reply.as<HelperReply::AppMenuEntries>();
  ASSERT_TRUE(entries);
  const vidoduro::HelperAppMenuEntries expected{
      vidoduro::HelperAppMenuItem{1, vidoduro::TextHygiene::display("New\tWindow")},
      vidoduro::HelperAppMenuChoiceGroup{vidoduro::TextHygiene::display("New\nProfile"),
                                         {{2, "Work"}, {3, "Home"}}},
      {{4, "New Tab"}, {5, "New Private Window"}}};
  // Titles in the reply are cleaned for display, including the title of the choice group.
  EXPECT_EQ(entries->entries, expected);
  EXPECT_NE(entries->entries.newWindow->title, "New\tWindow");  // cleaned for display

  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 1)), HelperReply::done());
  ASSERT_TRUE(system->lastMenuPress);
  EXPECT_EQ(system->lastMenuPress->item, 1);
  // The press carries the entry as it was read, tab included, not the cleaned title sent to the
  // client. A comparison with the live menu would not match the cleaned text.
  EXPECT_EQ(system->lastMenuPress->expected, plan.newWindow.entry);
  EXPECT_TRUE(system->lastMenuPress->isCommandN);

  // A new listing replaces every handle of the app.
  auto again = run(HelperRequest::appMenuEntries(editor));
  // Five handles were used, so the second listing runs from 6 to 10, even though the menu is the
  // same.
  EXPECT_EQ(again.as<HelperReply::AppMenuEntries>()->entries.newWindow->handle, 6u);
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 3)),
            failed(HelperFailure::targetRefused));
  // In the new numbering 6 is the new window, 7 Work and 8 Home, so handle 8 presses item 3.
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 8)), HelperReply::done());
  EXPECT_EQ(system->lastMenuPress->item, 3);
  EXPECT_FALSE(system->lastMenuPress->isCommandN);

  // A handle of another process, and a press the system refuses.
  system->menuPlans[viewer] = HelperMenuPlan{menuItem(20, "New Document", true), std::nullopt, {}};
  EXPECT_EQ(run(HelperRequest::appMenuEntries(viewer))
                .as<HelperReply::AppMenuEntries>()
                ->entries.newWindow->handle,
            11u);
  // Handle 11 is live, but for viewer. The process in the request must match the one the handle
  // was given for.
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 11)),
            failed(HelperFailure::targetRefused));
  system->menuPressAnswer = false;
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(viewer, 11)),
            failed(HelperFailure::systemRefused));
}

// An app without a readable menu plan is answered with an empty result, not a failure. The listing
// still counts as the latest one, so the handles from before it are dropped.
TEST_F(ExecutorTest, MenuListingWithoutAPlanAnswersNoneAndDropsOldHandles) {
  system->menuPlans[editor] = HelperMenuPlan{menuItem(1, "New Window", true), std::nullopt, {}};
  run(HelperRequest::appMenuEntries(editor));
  system->menuPlans.clear();
  EXPECT_EQ(run(HelperRequest::appMenuEntries(editor)),
            HelperReply::appMenuEntries(vidoduro::HelperAppMenuEntries::none()));
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 1)),
            failed(HelperFailure::targetRefused));
}

TEST_F(ExecutorTest, FinderMenusAreReadAsTheFinders) {
  run(HelperRequest::appMenuEntries(finder));
  run(HelperRequest::appMenuEntries(editor));
  std::vector<std::string> details;
  for (const auto& call : system->calls()) {
    if (call.name == "appMenuPlan") details.push_back(call.detail);
  }
  // Each detail holds the pid and whether the app is the Finder, which the executor works out from
  // the app's identifier.
  EXPECT_THAT(details, ElementsAre("300 true", "100 false"));
}

// The menu table is bounded like the window table: prune apps that are gone, then empty it if it
// is still too full. Editor is running, so its 521 entries survive pruning and all go in the
// second stage.
TEST_F(ExecutorTest, FullMenuTableIsEmptiedWhenPruningDoesNotHelp) {
  HelperMenuPlan plan{menuItem(1, "New Window", true), std::nullopt, {}};
  for (int i = 0; i < 520; ++i) plan.others.push_back(menuItem(100 + i, "Other"));
  system->menuPlans[editor] = plan;
  system->menuPlans[viewer] = HelperMenuPlan{menuItem(2, "New", true), std::nullopt, {}};
  run(HelperRequest::appMenuEntries(editor));  // handles 1...521
  run(HelperRequest::appMenuEntries(viewer));  // 521 entries of a running app: all go
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(editor, 1)),
            failed(HelperFailure::targetRefused));
  // The counter goes on at 522 after the table is emptied. Starting again at 1 would let an old
  // editor handle name one of the new entries.
  EXPECT_EQ(run(HelperRequest::performAppMenuEntry(viewer, 522)), HelperReply::done());
}

// ---- threads and completions

TEST_F(ExecutorTest, SystemCallsRunOnTheConnectionQueueAndLateRepliesComeFromTheCompletion) {
  auto connection = vidoduro::dispatch::SerialQueue::make("connection");
  auto completions = vidoduro::dispatch::SerialQueue::make("completions");
  std::thread::id connectionThread, completionThread;
  // Each queue reports the id of its thread up front, to compare with where calls and replies turn
  // up later.
  connection->sync([&] { connectionThread = std::this_thread::get_id(); });
  completions->sync([&] { completionThread = std::this_thread::get_id(); });
  // From here on the fake finishes its asynchronous calls on this queue instead of inside the
  // call.
  system->completionQueue = completions;
  system->addApp(700, std::string(vidoduro::bundleIdentifier(MediaPlayer::spotify)));
  system->windowLists[editor] = {listed(1)};
  system->frames[fakeElement(1)] = Rect{{0, 0}, {100, 100}};
  system->displays = {Rect{{0, 0}, {1920, 1080}}};
  system->badgeLabels = std::map<std::string, std::string>{};
  system->menuPlans[editor] = HelperMenuPlan{menuItem(1, "New Window", true), std::nullopt, {}};

  struct Case {
    HelperRequest request;
    // True for requests whose answer comes through a completion: pictures, emptying the trash and
    // both media requests.
    bool late;
  };
  // The order matters. The window list has to run before handle 1 is raised or placed, and the
  // menu listing before entry 1 is pressed, since those rows give out the handles.
  const Case cases[] = {
      {HelperRequest::systemDockState(), false},
      {HelperRequest::setSystemDockHidden(true), false},
      {HelperRequest::forceRestoreSystemDock(), false},
      {HelperRequest::finishSystemDockHide(), false},
      {HelperRequest::restartIgnoredSystemDockHide(), false},
      {HelperRequest::edgeClamp({zone()}), false},
      {HelperRequest::windows(editor), false},
      {HelperRequest::windowAction(editor, 1, HelperWindowAction::raise), false},
      {HelperRequest::placeWindow(editor, 1, Rect{{10, 10}, {200, 200}}), false},
      {HelperRequest::windowPicture(3, 128), true},
      {HelperRequest::badges(), false},
      {HelperRequest::quit(viewer, false), false},
      {HelperRequest::trashFull(), false},
      {HelperRequest::openTrash(), false},
      {HelperRequest::emptyTrash(), true},
      {HelperRequest::key(vidoduro::HelperKeyCommand::undo, editor), false},
      {HelperRequest::brightness(0.1f), false},
      {HelperRequest::watchWindows(editor), false},
      {HelperRequest::unwatchWindows(editor), false},
      {HelperRequest::appMenuEntries(editor), false},
      {HelperRequest::performAppMenuEntry(editor, 1), false},
      {HelperRequest::showAllWindows("/Applications/Notes.app"), false},
      {HelperRequest::relaunchFinder(), false},
      {HelperRequest::mediaNowPlaying(MediaPlayer::spotify, 700), true},
      {HelperRequest::mediaCommand(MediaPlayer::spotify, 700, vidoduro::MediaCommand::next), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request.kindName()));
    // The reply may be stored from either queue's thread while this thread reads it later, so
    // access to the list is locked.
    std::mutex mutex;
    std::vector<std::pair<HelperReply, std::thread::id>> replies;
    bool repliedBeforeReturn = false;
    system->clearCalls();
    // The completion queue is held up until perform has returned, so a late reply cannot pass
    // for an early one.
    std::promise<void> performed;
    std::shared_future<void> gate = performed.get_future().share();
    // This blocks the completion queue's thread, and because the queue is serial, any completion
    // posted during perform has to wait behind it.
    completions->post([gate] { gate.wait(); });
    connection->sync([&] {
      executor->perform(c.request, [&](HelperReply reply) {
        std::lock_guard lock(mutex);
        replies.emplace_back(std::move(reply), std::this_thread::get_id());
      });
      // Taken only after perform has returned. The reply callback locks the same mutex, so holding
      // it across the call would deadlock on an immediate reply.
      std::lock_guard lock(mutex);
      repliedBeforeReturn = !replies.empty();
    });
    // Must come before the sync below, which would otherwise wait forever behind the closed gate.
    performed.set_value();
    // An empty task on a serial queue runs after everything posted earlier, so once it returns a
    // late reply has been delivered.
    completions->sync([] {});
    std::lock_guard lock(mutex);
    // Fatal, since the checks below read the first reply.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0].first.as<HelperReply::Failed>())
        << vidoduro::HelperProtocol::encode(replies[0].first);
    EXPECT_EQ(repliedBeforeReturn, !c.late);
    // A late reply is passed straight on from the completion's thread, so callers of perform must
    // be ready to be called there.
    EXPECT_EQ(replies[0].second, c.late ? completionThread : connectionThread);
    for (const auto& call : system->calls()) EXPECT_EQ(call.thread, connectionThread) << call.name;
  }
}

// The system's completion cannot be relied on to fire just once, but a client expects one reply
// per request. The second call must be swallowed for each of the four requests that use a
// completion.
TEST_F(ExecutorTest, ACompletionCalledTwiceStillRepliesOnce) {
  system->completeTwice = true;
  system->addApp(700, std::string(vidoduro::bundleIdentifier(MediaPlayer::spotify)));
  const HelperRequest requests[] = {
      HelperRequest::windowPicture(3, 128),
      HelperRequest::emptyTrash(),
      HelperRequest::mediaNowPlaying(MediaPlayer::spotify, 700),
      HelperRequest::mediaCommand(MediaPlayer::spotify, 700, vidoduro::MediaCommand::next),
  };
  for (const auto& request : requests) {
    SCOPED_TRACE(std::string(request.kindName()));
    run(request);  // run() fails unless exactly one reply came
  }
}

// ---- pairing of Accessibility windows with window server windows

TEST(WindowNumbers, PairsByFrameThenByTitle) {
  using AX = HelperExecutor::AccessibilityWindow;
  using WS = HelperExecutor::ServerWindow;
  // The two frames differ by far more than the allowed point, so they can never pair with each
  // other.
  const Rect frame{{100, 100}, {800, 600}};
  const Rect other{{300, 300}, {500, 400}};
  struct Case {
    const char* name;
    std::vector<AX> windows;
    std::vector<WS> server;
    // One number per Accessibility window in the same order, with 0 where no server window could
    // be settled on.
    std::vector<std::uint32_t> expected;
  };
  // A frame matches when no value is off by more than one point: 101,99 801x599 still fits 100,100
  // 800x600, while an x of 101.5 does not. A single match pairs without regard to titles; several
  // need a title that singles one out, and a tie gives 0 rather than a guess. Windows are served
  // in order and a number is spent once: A takes 5 by title, so B is left with 6 alone and needs
  // no title.
  const Case cases[] = {
      {"one frame match",
       {{"A", frame}},
       {{7, std::nullopt, other}, {8, std::nullopt, frame}},
       {8}},
      {"differs by exactly one point",
       {{"A", frame}},
       {{9, std::nullopt, Rect{{101, 99}, {801, 599}}}},
       {9}},
      {"differs by more", {{"A", frame}}, {{9, std::nullopt, Rect{{101.5, 100}, {800, 600}}}}, {0}},
      {"equal frames without titles",
       {{"A", frame}},
       {{1, std::nullopt, frame}, {2, std::nullopt, frame}},
       {0}},
      {"equal frames told apart by title",
       {{"Mail", frame}},
       {{1, "Inbox", frame}, {2, "Mail", frame}},
       {2}},
      {"title compared cleaned",
       {{vidoduro::TextHygiene::display("Mail\n"), frame}},
       {{1, "Inbox", frame}, {2, "Mail\n", frame}},
       {2}},
      {"equal titles too", {{"Mail", frame}}, {{1, "Mail", frame}, {2, "Mail", frame}}, {0}},
      {"title alone does not pair", {{"Mail", frame}}, {{1, "Mail", other}}, {0}},
      {"a number is used once", {{"A", frame}, {"B", frame}}, {{5, std::nullopt, frame}}, {5, 0}},
      {"used number leaves the other candidate",
       {{"A", frame}, {"B", frame}},
       {{5, "A", frame}, {6, std::nullopt, frame}},
       {5, 6}},
      {"no server windows", {{"A", frame}}, {}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A static function of its two lists, so the pairing can be tested without a fake system or an
    // executor.
    EXPECT_EQ(HelperExecutor::windowNumbers(c.windows, c.server), c.expected);
  }
}

}  // namespace
}  // namespace quaymate
