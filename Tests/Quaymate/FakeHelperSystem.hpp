/*
 * Stands in for the real system in tests: a method notes its name and arguments, then answers from
 * a public member that the test has set. Commands do not feed back into those members, so hiding
 * the Dock or moving a window leaves later answers as they were. Results with a completion go
 * through one helper, which runs them at once, posts them to a queue or delivers them twice.
 * Window observations are kept until their stop action runs, and fire plays the notification. One
 * mutex guards the call record and the observations, and it is released before any callback runs.
 */
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Quaymate/HelperSystem.hpp"
#include "Quaymate/PromptedPermissions.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace quaymate::testing {

// An element that is the same element as every other with its number, even as a separate object.
class FakeElementObject final : public platform::ax::ElementObject {
 public:
  explicit FakeElementObject(int id) : id(id) {}
  // Equality goes by number, not by address. An object of another class fails the cast and counts
  // as a different element.
  bool sameElement(const platform::ax::ElementObject& other) const override {
    auto* fake = dynamic_cast<const FakeElementObject*>(&other);
    return fake && fake->id == id;
  }
  // Built from the same id that sameElement compares, so equal elements hash alike. An
  // unordered_map such as frames needs this to find a key through a second reference.
  std::size_t identityHash() const override { return std::hash<int>()(id); }
  const int id;
};

// A fresh reference to element `id`: equal to every other reference made with the same number.
inline HelperElement fakeElement(int id) {
  return HelperElement(std::make_shared<FakeElementObject>(id));
}

// Gives -1 for an element that holds no FakeElementObject, so a test should not number its own
// elements -1.
inline int elementId(const HelperElement& element) {
  auto* fake = element.objectAs<FakeElementObject>();
  return fake ? fake->id : -1;
}

// A HelperSystem that answers from scripted members and records each call with the thread it ran
// on. Asynchronous operations complete at once on the calling thread, or on `completionQueue`
// when one is set. Scripted members are set by the test before the calls; the record is safe to
// read from any thread.
class FakeHelperSystem final : public HelperSystem {
 public:
  // The detail is the arguments as text, joined by spaces in most methods, and is empty for calls
  // without any. Tests compare it literally, so a changed format breaks them.
  struct Call {
    std::string name;
    std::string detail;
    std::thread::id thread;
  };

  // ---- scripted answers
  std::int32_t ownPid = 7;
  std::set<vidoduro::HelperPermission> granted{vidoduro::HelperPermission::accessibility,
                                               vidoduro::HelperPermission::screenRecording};
  // Keyed by pid. A pid without an entry makes app() answer nullopt, as for a process that does
  // not exist.
  std::map<std::int32_t, HelperAppInfo> apps;
  std::map<std::int32_t, std::vector<HelperListedWindow>> windowLists;
  vidoduro::HelperSystemDock dock;
  bool dockChangeAnswer = true;          // setSystemDockHidden: false as for a refused write
  std::vector<vidoduro::Rect> displays;  // displayBounds answers the first containing the point
  std::unordered_map<HelperElement, vidoduro::Rect> frames;  // windowFrame; absent when missing
  quaymatekit::WindowFrameWriter::Outcome frameOutcome =
      quaymatekit::WindowFrameWriter::Outcome::moved;
  HelperPictureResult pictureResult = HelperPictureResult::png({0x89, 'P', 'N', 'G'});
  // Unset by default, so badges() answers nullopt, which differs from an empty map that would mean
  // no labels.
  std::optional<std::map<std::string, std::string>> badgeLabels;
  bool quitAnswer = true;
  HelperKeyOutcome keyOutcome = HelperKeyOutcome::sent;
  bool askRecheck = true;               // sendKey asks the recheck and refuses when it says no
  std::function<void()> beforeRecheck;  // runs inside sendKey just before the recheck
  bool brightnessAnswer = true;
  bool observeStarts = true;
  std::map<std::int32_t, HelperMenuPlan> menuPlans;
  bool menuPressAnswer = true;
  bool showAllAnswer = true;
  bool trashFullAnswer = false;
  bool emptyTrashAnswer = true;
  bool relaunchAnswer = true;
  vidoduro::MediaNowPlaying nowPlaying;
  std::optional<vidoduro::HelperFailure> mediaFailure;
  // While this is null, completions run inside the call that started them, before it returns. Set
  // a scheduler to have them run later or elsewhere.
  std::shared_ptr<vidoduro::dispatch::Scheduler> completionQueue;
  bool completeTwice = false;  // a faulty system that calls each completion a second time

  // ---- what was asked
  struct FrameWrite {
    int window;
    vidoduro::Rect frame, current, within;
  };
  struct MenuPress {
    int item;
    quaymatekit::AppMenuAccess::MenuEntry expected;
    bool isCommandN;
    std::int32_t pid;
  };
  // The last... members hold the arguments of the most recent call in full, where the text record
  // would lose detail. They stay empty until that call is made, and clearCalls does not reset
  // them.
  std::optional<HelperKeyStroke> lastKey;
  std::optional<bool> lastRecheck;
  std::optional<FrameWrite> lastFrameWrite;
  std::optional<MenuPress> lastMenuPress;
  std::vector<std::pair<vidoduro::HelperWindowAction, int>> windowActions;
  std::vector<vidoduro::PinGuardZone> lastZones;
  PromptedPermissions prompted;  // what a real system keeps per process
  // Counts just the requests for which markAsked said yes, so a test can tell prompts shown from
  // prompts asked for.
  std::map<vidoduro::HelperPermission, int> promptsShown;

  // As the transport's tests want it: only Accessibility granted, a full Trash, a small picture.
  static std::shared_ptr<FakeHelperSystem> forTransport() {
    auto system = std::make_shared<FakeHelperSystem>();
    system->granted = {vidoduro::HelperPermission::accessibility};
    system->trashFullAnswer = true;
    system->pictureResult = HelperPictureResult::png(vidoduro::Bytes(16, 0x89));
    return system;
  }

  // Stores the entry under the same pid it carries and replaces an earlier one for that pid. With
  // the defaults the app has no bundle identifier and is not frontmost.
  void addApp(std::int32_t pid, std::optional<std::string> bundleIdentifier = std::nullopt,
              bool frontmost = false) {
    apps[pid] = HelperAppInfo{pid, true, false, frontmost, std::move(bundleIdentifier)};
  }

  // Returns a copy made under the lock, so the test can walk through it while other threads go on
  // recording.
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> callNames() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& call : calls_) names.push_back(call.name);
    return names;
  }
  std::size_t count(const std::string& name) const {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& call : calls_) n += call.name == name;
    return n;
  }
  // Empties the call record alone. Live observations, the stop count and the scripted answers
  // stay, so a test can drop its setup calls and count from here.
  void clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }

  // Runs the `fired` action of the app's live observations, as a notification would.
  void fire(std::int32_t pid) {
    std::vector<std::function<void()>> fired;
    {
      std::lock_guard lock(mutex_);
      for (const auto& [id, observer] : observers_) {
        if (observer.pid == pid) fired.push_back(observer.fired);
      }
    }
    for (auto& action : fired) action();
  }
  std::size_t liveObservations() const {
    std::lock_guard lock(mutex_);
    return observers_.size();
  }
  // Counts runs of stop actions, not observations that ended, so compare it with liveObservations
  // to spot a stop that ran more than once.
  std::size_t stopsRun() const {
    std::lock_guard lock(mutex_);
    return stopsRun_;
  }

  // ---- HelperSystem
  bool isGranted(vidoduro::HelperPermission permission) override {
    record("isGranted", std::string(vidoduro::caseName(permission)));
    return granted.count(permission) != 0;
  }
  // Asking does not grant anything: granted stays as it is, and a test that plays a user who
  // agrees has to insert the permission itself.
  void requestPermission(vidoduro::HelperPermission permission) override {
    record("requestPermission", std::string(vidoduro::caseName(permission)));
    if (prompted.markAsked(permission)) {
      // record has already locked and released the mutex. std::mutex is not recursive, so calling
      // record below this lock would hang.
      std::lock_guard lock(mutex_);
      ++promptsShown[permission];
    }
  }
  std::optional<HelperAppInfo> app(std::int32_t pid) override {
    record("app", std::to_string(pid));
    auto found = apps.find(pid);
    if (found == apps.end()) return std::nullopt;
    return found->second;
  }
  // Answers without adding to the record, so it does not appear in calls() or in the counts.
  std::int32_t selfPid() const override { return ownPid; }

  vidoduro::HelperSystemDock systemDock() override {
    record("systemDock");
    return dock;
  }
  // The answer does not depend on the argument, and dock is not changed: after a successful hide,
  // systemDock() still reports what the test put there.
  bool setSystemDockHidden(bool hidden) override {
    record("setSystemDockHidden", hidden ? "true" : "false");
    return dockChangeAnswer;
  }
  void forceRestoreSystemDock() override { record("forceRestoreSystemDock"); }
  void finishSystemDockHide() override { record("finishSystemDockHide"); }
  void restartIgnoredSystemDockHide() override { record("restartIgnoredSystemDockHide"); }
  // The record keeps just the number of zones; the zones themselves are in lastZones, where each
  // call replaces those before it.
  void setEdgeClamp(const std::vector<vidoduro::PinGuardZone>& zones) override {
    record("setEdgeClamp", std::to_string(zones.size()));
    lastZones = zones;
  }
  void restoreSystemDockIfHiddenByHelper() override { record("restoreSystemDockIfHiddenByHelper"); }

  // An unknown pid gives an empty list, the same as an app listed with no windows. Use app() to
  // tell the two apart.
  std::vector<HelperListedWindow> windows(std::int32_t pid) override {
    record("windows", std::to_string(pid));
    auto found = windowLists.find(pid);
    return found == windowLists.end() ? std::vector<HelperListedWindow>{} : found->second;
  }
  void perform(vidoduro::HelperWindowAction action, const HelperElement& window,
               std::int32_t pid) override {
    record("perform", fmt::format("{} {} {}", vidoduro::caseName(action), elementId(window), pid));
    windowActions.emplace_back(action, elementId(window));
  }
  std::optional<vidoduro::Rect> displayBounds(vidoduro::Point containing) override {
    record("displayBounds", fmt::format("{},{}", containing.x, containing.y));
    // Where displays overlap, the one that comes first in the vector wins. With no displays set,
    // each point gives nullopt.
    for (const auto& display : displays) {
      if (display.contains(containing)) return display;
    }
    return std::nullopt;
  }
  std::optional<vidoduro::Rect> windowFrame(const HelperElement& window) override {
    record("windowFrame", std::to_string(elementId(window)));
    // The lookup uses element equality, so a frame stored under fakeElement(3) is found through
    // another fakeElement(3).
    auto found = frames.find(window);
    if (found == frames.end()) return std::nullopt;
    return found->second;
  }
  // The requested frame is kept in lastFrameWrite but not in frames, so windowFrame goes on giving
  // the old one unless the test updates it.
  quaymatekit::WindowFrameWriter::Outcome setWindowFrame(const HelperElement& window,
                                                         const vidoduro::Rect& frame,
                                                         const vidoduro::Rect& current,
                                                         const vidoduro::Rect& within) override {
    record("setWindowFrame", std::to_string(elementId(window)));
    lastFrameWrite = FrameWrite{elementId(window), frame, current, within};
    return frameOutcome;
  }
  void picture(std::uint32_t window, std::int64_t maxPixels,
               std::function<void(HelperPictureResult)> completion) override {
    record("picture", fmt::format("{} {}", window, maxPixels));
    // The result is copied into the lambda at the time of the call. Changing pictureResult later
    // does not alter a completion that is still waiting in the queue.
    complete([completion = std::move(completion), result = pictureResult] { completion(result); });
  }
  std::optional<HelperStopAction> observeWindows(std::int32_t pid,
                                                 std::function<void()> fired) override {
    record("observeWindows", std::to_string(pid));
    // A refused start is still recorded, but fired is dropped, so fire has nothing to run for it.
    if (!observeStarts) return std::nullopt;
    int id;
    {
      std::lock_guard lock(mutex_);
      // Ids start at 1 and are not reused, so two observations of one pid are separate entries and
      // stopping one leaves the other live.
      id = ++nextObserver_;
      observers_[id] = Observer{pid, std::move(fired)};
    }
    // The action holds a plain pointer to this fake, so the fake has to outlive it. Running it
    // again erases nothing but still raises stopsRun_.
    return HelperStopAction([this, id] {
      std::lock_guard lock(mutex_);
      observers_.erase(id);
      ++stopsRun_;
    });
  }

  std::optional<std::map<std::string, std::string>> badges() override {
    record("badges");
    return badgeLabels;
  }
  bool quit(std::int32_t pid, bool force) override {
    record("quit", fmt::format("{} {}", pid, force));
    return quitAnswer;
  }
  // Follows the order hook, recheck, outcome. beforeRecheck lets a test change the state between
  // the caller's own check and the recheck, for example which app is frontmost. If the recheck
  // says no, the answer is targetRefused and keyOutcome is ignored.
  HelperKeyOutcome sendKey(HelperKeyStroke key, std::int32_t pid,
                           const std::function<bool()>& recheck) override {
    // Flags are written in hex with a prefix: key 12 with flags 256 for pid 42 is recorded as "12
    // 0x100 42".
    record("sendKey", fmt::format("{} {:#x} {}", key.keyCode, key.flags, pid));
    lastKey = key;
    // With askRecheck off, neither the hook nor the recheck runs, and lastRecheck keeps its
    // earlier value.
    if (askRecheck) {
      if (beforeRecheck) beforeRecheck();
      lastRecheck = recheck();
      if (!*lastRecheck) return HelperKeyOutcome::targetRefused;
    }
    return keyOutcome;
  }
  bool changeBrightness(float delta) override {
    record("changeBrightness", fmt::format("{}", delta));
    return brightnessAnswer;
  }
  // A pid without a plan gives nullopt. isFinder is recorded but does not affect which plan is
  // returned.
  std::optional<HelperMenuPlan> appMenuPlan(std::int32_t pid, bool isFinder) override {
    record("appMenuPlan", fmt::format("{} {}", pid, isFinder));
    auto found = menuPlans.find(pid);
    if (found == menuPlans.end()) return std::nullopt;
    return found->second;
  }
  bool performMenuEntry(const HelperElement& item,
                        const quaymatekit::AppMenuAccess::MenuEntry& expected, bool isCommandN,
                        std::int32_t pid) override {
    record("performMenuEntry", fmt::format("{} {}", elementId(item), pid));
    // The text record holds just the item and pid, so a test that cares about the expected entry
    // or isCommandN reads them here.
    lastMenuPress = MenuPress{elementId(item), expected, isCommandN, pid};
    return menuPressAnswer;
  }
  bool showAllWindows(const std::string& bundlePath) override {
    record("showAllWindows", bundlePath);
    return showAllAnswer;
  }

  bool isTrashFull() override {
    record("isTrashFull");
    return trashFullAnswer;
  }
  void openTrash() override { record("openTrash"); }
  // Returns nothing itself; the outcome reaches the caller through the completion, which by
  // default has already run when this returns.
  void emptyTrash(std::function<void(bool)> completion) override {
    record("emptyTrash");
    complete([completion = std::move(completion), ok = emptyTrashAnswer] { completion(ok); });
  }
  bool relaunchFinder() override {
    record("relaunchFinder");
    return relaunchAnswer;
  }

  // The same nowPlaying value answers for each player and pid; the arguments show up just in the
  // record.
  void mediaNowPlaying(vidoduro::MediaPlayer player, std::int32_t pid,
                       std::function<void(vidoduro::MediaNowPlaying)> completion) override {
    record("mediaNowPlaying", fmt::format("{} {}", vidoduro::caseName(player), pid));
    complete([completion = std::move(completion), value = nowPlaying] { completion(value); });
  }
  void mediaCommand(
      vidoduro::MediaPlayer player, std::int32_t pid, vidoduro::MediaCommand command,
      std::function<void(std::optional<vidoduro::HelperFailure>)> completion) override {
    record("mediaCommand",
           fmt::format("{} {} {}", vidoduro::caseName(player), pid, vidoduro::caseName(command)));
    // mediaFailure is handed over as it stands, so the completion gets an empty optional unless
    // the test sets a failure.
    complete([completion = std::move(completion), failure = mediaFailure] { completion(failure); });
  }

 private:
  struct Observer {
    std::int32_t pid;
    std::function<void()> fired;
  };

  // Takes the mutex for the append alone and notes the calling thread, so a test can check where
  // the work ran.
  void record(std::string name, std::string detail = {}) {
    std::lock_guard lock(mutex_);
    calls_.push_back(Call{std::move(name), std::move(detail), std::this_thread::get_id()});
  }
  // Callers must not hold mutex_, since an inline completion may call this fake again. The
  // function is passed to post by copy, so a second round still has it. With completeTwice and a
  // queue, two separate jobs are posted.
  void complete(std::function<void()> completion) {
    for (int round = 0; round < (completeTwice ? 2 : 1); ++round) {
      if (completionQueue) {
        completionQueue->post(completion);
      } else {
        completion();
      }
    }
  }

  // Mutable so that const readers such as count can lock it. It covers the members below and
  // promptsShown while it is being raised, but not the scripted answers, which is why those are
  // set before the calls.
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
  std::map<int, Observer> observers_;
  int nextObserver_ = 0;
  std::size_t stopsRun_ = 0;
};

}  // namespace quaymate::testing
