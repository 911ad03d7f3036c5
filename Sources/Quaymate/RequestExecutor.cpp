/*
 * Answers a client's helper requests by checking them and passing the work to the shared
 * HelperSystem. A request enters through perform, which turns away invalid, unsupported and
 * unpermitted ones, then reaches dispatch, which checks the target app and makes one reply.
 * Clients refer to windows and menu items by small numbers; the listing requests fill the two
 * handle tables, and later action requests look their targets up there, so a listing has to come
 * first. The tables and the picture budget are plain members changed without a lock, so calls on
 * one executor must not overlap.
 */
#include "Quaymate/RequestExecutor.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>
#include <utility>

#include "VidoDuro/Protocol/MediaPlayer.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Dispatch/Clock.hpp"

namespace quaymate {

using vidoduro::HelperFailure;
using vidoduro::HelperOperation;
using vidoduro::HelperOperationSet;
using vidoduro::HelperPermission;
using vidoduro::HelperReply;
using vidoduro::HelperRequest;
using Request = vidoduro::HelperRequest;

namespace {

// Merges several lambdas into one visitor by inheriting from them and exposing their call
// operators. It has no catch-all, so a new request kind does not compile in dispatch until it gets
// a handler.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

HelperReply failed(HelperFailure failure) { return HelperReply::failed(failure); }

// Turns a yes-or-no answer into a reply. Callers that pass no failure report systemRefused, which
// tells the client that the request was acceptable but the system did not carry it out.
HelperReply doneOr(bool ok, HelperFailure failure = HelperFailure::systemRefused) {
  return ok ? HelperReply::done() : failed(failure);
}

// A reply function that passes on only its first call: a completion that fires twice must not
// answer one request twice.
vidoduro::HelperOperationPerforming::Reply once(vidoduro::HelperOperationPerforming::Reply reply) {
  // The flag is shared because the returned function can be copied into several callbacks, and
  // those copies must count as one. It is atomic because completions may arrive on another thread
  // than the one that replied first.
  auto called = std::make_shared<std::atomic<bool>>(false);
  return [called, reply = std::move(reply)](HelperReply answer) {
    if (!called->exchange(true)) reply(std::move(answer));
  };
}

bool within(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance; }

// Compares position and size separately, with the tolerance inclusive: at tolerance 2, x values 10
// and 12 agree, while 10 and 12.5 do not, however well the other three values match.
bool framesAgree(const vidoduro::Rect& a, const vidoduro::Rect& b, double tolerance) {
  return within(a.origin.x, b.origin.x, tolerance) && within(a.origin.y, b.origin.y, tolerance) &&
         within(a.size.width, b.size.width, tolerance) &&
         within(a.size.height, b.size.height, tolerance);
}

}  // namespace

// Hands out the next free handle and moves the counter past it, so a freed number is not reused
// until the counter wraps. Zero is skipped: after UINT32_MAX the counter goes to 1. With next at 5
// and 5 in use, it returns 6 and leaves 7. The loop ends only if some handle is free.
std::uint32_t HelperHandles::take(std::uint32_t& next,
                                  const std::function<bool(std::uint32_t)>& inUse) {
  for (;;) {
    const std::uint32_t handle = next == 0 ? 1 : next;
    next = handle == UINT32_MAX ? 1 : handle + 1;
    if (!inUse || !inUse(handle)) return handle;
  }
}

HelperExecutor::HelperExecutor(std::shared_ptr<HelperSystem> system,
                               std::shared_ptr<HelperWindowEvents> windowEvents, Clock clock)
    : system_(std::move(system)), clock_(std::move(clock)), windowEvents_(std::move(windowEvents)) {
  // An empty clock is replaced here so that takePicture can call it without a check. A clock
  // passed in must count in seconds, as the refill rate is per second.
  if (!clock_) clock_ = [] { return vidoduro::dispatch::UptimeClock::shared().now(); };
}

// Built once, on first use, and shared by all executors. It starts from the full list of
// operations and leaves two out, so a newly added operation is offered at once unless it is
// excluded here too.
const HelperOperationSet& HelperExecutor::operations() {
  static const HelperOperationSet offered = [] {
    HelperOperationSet set;
    for (HelperOperation operation : vidoduro::allCases<HelperOperation>()) {
      if (operation != HelperOperation::windowAvoid &&
          operation != HelperOperation::fullScreenMakeRoom) {
        set.insert(operation);
      }
    }
    return set;
  }();
  return offered;
}

HelperKeyStroke HelperExecutor::keyStroke(vidoduro::HelperKeyCommand command) {
  // The two masks differ in the single bit 0x20000, which adds Shift; redo is therefore the undo
  // key with Shift held.
  constexpr std::uint64_t commandFlag = 0x100000;
  constexpr std::uint64_t commandShift = 0x120000;
  switch (command) {
    case vidoduro::HelperKeyCommand::copy:
      return {8, commandFlag};  // C
    case vidoduro::HelperKeyCommand::paste:
      return {9, commandFlag};  // V
    case vidoduro::HelperKeyCommand::undo:
      return {6, commandFlag};  // Z
    case vidoduro::HelperKeyCommand::redo:
      return {6, commandShift};  // Z
  }
  // Reached only by a value outside the enumerators, since every named command returns above.
  return {6, commandFlag};
}

// Asks the system afresh on each call, so a permission granted or withdrawn while the helper runs
// shows up in the next answer. The result keeps the order of the enumeration.
std::vector<HelperPermission> HelperExecutor::missingPermissions() const {
  std::vector<HelperPermission> missing;
  for (HelperPermission permission : vidoduro::allCases<HelperPermission>()) {
    if (!system_->isGranted(permission)) missing.push_back(permission);
  }
  return missing;
}

// The order of the checks decides which failure the client sees, and it keeps a malformed or
// unsupported request from causing a permission prompt. These early exits answer directly; only
// dispatch needs the once wrapper, because it hands the reply to callbacks.
void HelperExecutor::perform(const HelperRequest& request, Reply reply) {
  if (request.problem()) return reply(failed(HelperFailure::invalidRequest));
  if (operations().count(request.operation()) == 0)
    return reply(failed(HelperFailure::unsupported));
  if (auto permission = request.requiredPermission();
      permission && !system_->isGranted(*permission)) {
    // The reply does not wait for the prompt; the system shows it at most once per process.
    system_->requestPermission(*permission);
    return reply(failed(HelperFailure::permissionMissing));
  }
  dispatch(request, once(std::move(reply)));
}

// The gate for requests that name a process. It gives nothing for the helper itself, an unknown
// pid, an app that is not regular or one that has ended. It is asked again for each request,
// because the app may have quit since its windows were listed.
std::optional<HelperAppInfo> HelperExecutor::regularApp(std::int32_t pid) const {
  if (pid == system_->selfPid()) return std::nullopt;
  auto info = system_->app(pid);
  if (!info || !info->isRegular || info->isTerminated) return std::nullopt;
  return info;
}

// Limits pictures with a budget that refills over time. Half a second after the last call, half of
// pictureRefillPerSecond is added, up to pictureCapacity. The first call refills nothing and
// spends from the starting budget.
bool HelperExecutor::takePicture() {
  const double now = clock_();
  if (pictureStamp_) {
    // A clock reading earlier than the last one counts as no time passed; otherwise the budget
    // would shrink.
    pictureBudget_ =
        std::min(pictureCapacity,
                 pictureBudget_ + pictureRefillPerSecond * std::max(0.0, now - *pictureStamp_));
  }
  // Moved on even when the picture is then refused. The elapsed time is already in the budget, and
  // keeping the old stamp would credit it twice.
  pictureStamp_ = now;
  if (pictureBudget_ >= pictureCost) {
    pictureBudget_ -= pictureCost;
    return true;
  }
  return false;
}

// Keeps a handle table from growing without end. Below the limit it does nothing. Otherwise it
// drops entries of apps that regularApp no longer accepts: at limit 4, with pids 10, 10, 20 and 30
// where 20 has quit, three entries stay.
template <class Entry>
void HelperExecutor::prune(std::map<std::uint32_t, Entry>& table, std::size_t limit) const {
  if (table.size() < limit) return;
  std::map<std::int32_t, bool> regular;  // asked once per process, not once per entry
  for (auto it = table.begin(); it != table.end();) {
    auto [known, inserted] = regular.try_emplace(it->second.pid, false);
    if (inserted) known->second = regularApp(it->second.pid).has_value();
    it = known->second ? std::next(it) : table.erase(it);
  }
  // When the living apps alone fill the table, all handles go. Clients holding one then get
  // targetRefused and have to list again.
  if (table.size() >= limit) table.clear();
}

// Lists an app's windows and keeps the handle of a window that was already known, so a client's
// earlier number stays valid across listings. The app's old entries are set aside first, matched
// by element, and put back as they are found. Those left over belong to windows no longer listed
// and vanish with the local map.
std::vector<vidoduro::HelperWindow> HelperExecutor::list(std::int32_t pid) {
  std::map<std::uint32_t, HelperElement> setAside;
  for (auto it = handles_.begin(); it != handles_.end();) {
    if (it->second.pid == pid) {
      setAside.emplace(it->first, std::move(it->second.element));
      it = handles_.erase(it);
    } else {
      ++it;
    }
  }
  // Runs after the app's own handles were set aside, so even a full clear cannot lose them. The
  // new windows are added afterwards, so the table may pass the limit until the next listing.
  prune(handles_, windowTablePruneSize);

  const auto listed = system_->windows(pid);
  std::vector<vidoduro::HelperWindow> out;
  out.reserve(listed.size());
  for (const auto& window : listed) {
    std::optional<std::uint32_t> handle;
    for (auto it = setAside.begin(); it != setAside.end(); ++it) {
      if (it->second == window.element) {
        handle = it->first;
        setAside.erase(it);  // one window per handle, even if an element were listed twice
        break;
      }
    }
    if (!handle) {
      // Handles set aside for windows still to come in this listing count as taken too.
      handle = HelperHandles::take(nextHandle_, [&](std::uint32_t candidate) {
        return handles_.count(candidate) != 0 || setAside.count(candidate) != 0;
      });
    }
    handles_[*handle] = WindowEntry{pid, window.element};
    out.push_back(vidoduro::HelperWindow{*handle, window.title, window.frame, window.minimized,
                                         window.main, window.windowNumber});
  }
  return out;
}

// The handle must belong to the pid in the request. Without that test, a request could pass
// regularApp with one app's pid and then act on a window of another.
std::optional<HelperElement> HelperExecutor::element(std::uint32_t handle, std::int32_t pid) const {
  auto found = handles_.find(handle);
  if (found == handles_.end() || found->second.pid != pid) return std::nullopt;
  return found->second.element;
}

vidoduro::HelperAppMenuEntries HelperExecutor::listMenuEntries(std::int32_t pid, bool isFinder) {
  // Unlike window handles, menu handles do not survive a new listing, even when no plan comes back
  // below. If the last listing gave 1 to 3, the next one starts at 4 or later, and a request for 2
  // is refused instead of hitting a different item.
  std::erase_if(menuHandles_, [pid](const auto& entry) { return entry.second.pid == pid; });
  prune(menuHandles_, menuTablePruneSize);

  const auto plan = system_->appMenuPlan(pid, isFinder);
  if (!plan) return vidoduro::HelperAppMenuEntries::none();

  auto registered = [&](const HelperMenuPlan::Item& item) {
    const std::uint32_t handle = HelperHandles::take(nextMenuHandle_, [&](std::uint32_t candidate) {
      return menuHandles_.count(candidate) != 0;
    });
    // The entry is stored beside the element so that performMenuEntry can later be told what the
    // client was shown, not just where to find it.
    menuHandles_[handle] = MenuEntry{pid, item.handle, item.entry, item.isCommandN};
    return vidoduro::HelperAppMenuItem{handle, vidoduro::TextHygiene::display(item.title)};
  };

  vidoduro::HelperAppMenuEntries entries;
  entries.newWindow = registered(plan->newWindow);
  if (plan->choices) {
    vidoduro::HelperAppMenuChoiceGroup group{vidoduro::TextHygiene::display(plan->choices->title),
                                             {}};
    for (const auto& item : plan->choices->items) group.items.push_back(registered(item));
    entries.choices = std::move(group);
  }
  for (const auto& item : plan->others) entries.others.push_back(registered(item));
  return entries;
}

// Runs one request that has passed the checks in perform. Handlers that answer before returning
// use the reply by reference; those that pass a completion to the system copy it, because the
// completion may run after this call has ended.
void HelperExecutor::dispatch(const HelperRequest& request, const Reply& reply) {
  HelperSystem& sys = *system_;
  const auto targetRefused = [&] { reply(failed(HelperFailure::targetRefused)); };

  // The media requests name a player and an app that must be that player.
  auto playerApp = [&](vidoduro::MediaPlayer player, std::int32_t pid) {
    // An app without a bundle identifier is refused, as it cannot be shown to be the named player.
    auto app = regularApp(pid);
    return app && app->bundleIdentifier &&
           *app->bundleIdentifier == vidoduro::bundleIdentifier(player);
  };

  std::visit(
      Overloaded{
          [&](const Request::SystemDockState&) {
            reply(HelperReply::systemDock(sys.systemDock()));
          },
          [&](const Request::SetSystemDockHidden& r) {
            // A write the system refused stops the step: the Dock did not change as asked.
            reply(doneOr(sys.setSystemDockHidden(r.hidden)));
          },
          [&](const Request::ForceRestoreSystemDock&) {
            // This step returns no result, so done means that it ran, not that the Dock changed.
            // The same holds for the other Dock and edge clamp steps that answer done
            // unconditionally.
            sys.forceRestoreSystemDock();
            reply(HelperReply::done());
          },
          [&](const Request::FinishSystemDockHide&) {
            sys.finishSystemDockHide();
            reply(HelperReply::done());
          },
          [&](const Request::RestartIgnoredSystemDockHide&) {
            sys.restartIgnoredSystemDockHide();
            reply(HelperReply::done());
          },
          [&](const Request::EdgeClamp& r) {
            sys.setEdgeClamp(r.zones);
            reply(HelperReply::done());
          },
          [&](const Request::Windows& r) {
            if (!regularApp(r.pid)) return targetRefused();
            reply(HelperReply::windows(list(r.pid)));
          },
          [&](const Request::WindowAction& r) {
            if (!regularApp(r.pid)) return targetRefused();
            auto window = element(r.window, r.pid);
            if (!window) return targetRefused();
            sys.perform(r.action, *window, r.pid);
            reply(HelperReply::done());
          },
          [&](const Request::PlaceWindow& r) {
            if (!regularApp(r.pid)) return targetRefused();
            auto window = element(r.window, r.pid);
            if (!window) return targetRefused();
            // The display is chosen by the centre of the requested frame, not by where the window
            // is now, so a window can be sent to another display. A frame from x 100 with width
            // 800 is looked up at x 500. A centre outside every display is refused.
            auto bounds = sys.displayBounds(vidoduro::Point{r.frame.midX(), r.frame.midY()});
            if (!bounds) return targetRefused();
            auto current = sys.windowFrame(*window);
            if (!current) return targetRefused();
            const auto outcome = sys.setWindowFrame(*window, r.frame, *current, *bounds);
            reply(doneOr(outcome == quaymatekit::WindowFrameWriter::Outcome::moved));
          },
          // Not offered: operations() turns these away before dispatch.
          [&](const Request::Avoid&) { reply(failed(HelperFailure::unsupported)); },
          [&](const Request::MakeRoom&) { reply(failed(HelperFailure::unsupported)); },
          [&](const Request::WindowPicture& r) {
            // The budget is charged before the system is asked, and a picture that then fails is
            // not refunded.
            if (!takePicture()) return reply(failed(HelperFailure::systemRefused));
            // The completion holds just the reply and not the executor, since it may run on
            // another thread, where the tables and the budget must not be touched.
            sys.picture(r.window, r.maxPixels, [reply](HelperPictureResult result) {
              std::visit(Overloaded{
                             [&](HelperPictureResult::Png& png) {
                               reply(HelperReply::picture(std::move(png.data)));
                             },
                             [&](HelperPictureResult::Refused&) {
                               reply(failed(HelperFailure::targetRefused));
                             },
                             [&](HelperPictureResult::Failed&) {
                               reply(failed(HelperFailure::systemRefused));
                             },
                         },
                         result.kind);
            });
          },
          // The old player-less command; clients now name the player.
          [&](const Request::Media&) { reply(failed(HelperFailure::unsupported)); },
          [&](const Request::Badges&) {
            // No value means the badges could not be read; an empty map is a valid answer and is
            // sent as such.
            auto labels = sys.badges();
            reply(labels ? HelperReply::badges(std::move(*labels))
                         : failed(HelperFailure::systemRefused));
          },
          [&](const Request::Quit& r) {
            auto app = regularApp(r.pid);
            if (!app) return targetRefused();
            // Quitting the Finder would take the desktop with it.
            if (app->bundleIdentifier && *app->bundleIdentifier == finderBundleIdentifier)
              return targetRefused();
            reply(doneOr(sys.quit(r.pid, r.force)));
          },
          [&](const Request::TrashFull&) { reply(HelperReply::trashFull(sys.isTrashFull())); },
          [&](const Request::OpenTrash&) {
            sys.openTrash();
            reply(HelperReply::done());
          },
          [&](const Request::EmptyTrash&) {
            sys.emptyTrash([reply](bool ok) { reply(doneOr(ok)); });
          },
          [&](const Request::Key& r) {
            auto app = regularApp(r.pid);
            if (!app || !app->isFrontmost) return targetRefused();
            // Keys go to whatever app is frontmost when they are posted, so the target is asked
            // again at the last moment. The system is held, not the executor.
            const std::int32_t pid = r.pid;
            std::shared_ptr<HelperSystem> system = system_;
            auto recheck = [system, pid] {
              if (pid == system->selfPid()) return false;
              auto now = system->app(pid);
              return now && now->isRegular && !now->isTerminated && now->isFrontmost;
            };
            switch (sys.sendKey(keyStroke(r.command), r.pid, recheck)) {
              case HelperKeyOutcome::sent:
                return reply(HelperReply::done());
              case HelperKeyOutcome::eventsUnavailable:
                return reply(failed(HelperFailure::systemRefused));
              case HelperKeyOutcome::targetRefused:
                return targetRefused();
            }
            reply(failed(HelperFailure::systemRefused));
          },
          [&](const Request::Brightness& r) { reply(doneOr(sys.changeBrightness(r.delta))); },
          [&](const Request::WatchWindows& r) {
            if (!regularApp(r.pid)) return targetRefused();
            const std::int32_t pid = r.pid;
            std::shared_ptr<HelperSystem> system = system_;
            auto failure =
                windowEvents_->watch(pid, [system, pid](HelperWindowEvents::Action fired) {
                  return system->observeWindows(pid, std::move(fired));
                });
            reply(failure ? failed(*failure) : HelperReply::done());
          },
          [&](const Request::UnwatchWindows& r) {
            // The app is not checked here, so that a watch can still be ended after its app has
            // quit.
            windowEvents_->unwatch(r.pid);
            reply(HelperReply::done());
          },
          [&](const Request::AppMenuEntries& r) {
            auto app = regularApp(r.pid);
            if (!app) return targetRefused();
            const bool isFinder =
                app->bundleIdentifier && *app->bundleIdentifier == finderBundleIdentifier;
            reply(HelperReply::appMenuEntries(listMenuEntries(r.pid, isFinder)));
          },
          [&](const Request::PerformAppMenuEntry& r) {
            if (!regularApp(r.pid)) return targetRefused();
            // The entry stays in the table after use, so the same handle can be performed again
            // until the app's menu is next listed.
            auto found = menuHandles_.find(r.handle);
            if (found == menuHandles_.end() || found->second.pid != r.pid) return targetRefused();
            // Copied: the system call may take long, and the entry must not change under it.
            const MenuEntry stored = found->second;
            reply(doneOr(
                sys.performMenuEntry(stored.element, stored.entry, stored.isCommandN, r.pid)));
          },
          [&](const Request::ShowAllWindows& r) {
            reply(doneOr(sys.showAllWindows(r.bundlePath)));
          },
          [&](const Request::RelaunchFinder&) { reply(doneOr(sys.relaunchFinder())); },
          [&](const Request::MediaNowPlaying& r) {
            if (!playerApp(r.player, r.pid)) return targetRefused();
            sys.mediaNowPlaying(r.player, r.pid, [reply](vidoduro::MediaNowPlaying value) {
              reply(HelperReply::mediaNowPlaying(std::move(value)));
            });
          },
          [&](const Request::MediaCommand& r) {
            if (!playerApp(r.player, r.pid)) return targetRefused();
            sys.mediaCommand(r.player, r.pid, r.command,
                             [reply](std::optional<HelperFailure> failure) {
                               // An empty failure means the player took the command.
                               reply(failure ? failed(*failure) : HelperReply::done());
                             });
          },
      },
      request.kind);
}

// Pairs accessibility windows with window server numbers and returns one number per window in the
// same order, with 0 where no pairing is certain. A sole free candidate with a matching frame is
// taken without looking at its title. Of two windows with equal frames titled A and B, the first
// is settled by title, which leaves one candidate for the second.
std::vector<std::uint32_t> HelperExecutor::windowNumbers(
    const std::vector<AccessibilityWindow>& windows,
    const std::vector<ServerWindow>& serverWindows) {
  std::set<std::uint32_t> used;
  std::vector<std::uint32_t> numbers;
  numbers.reserve(windows.size());
  for (const auto& window : windows) {
    std::vector<const ServerWindow*> candidates;
    for (const auto& server : serverWindows) {
      // A number already given away is skipped, so two windows cannot share one. Earlier windows
      // in the list therefore choose first.
      if (used.count(server.number) == 0 &&
          framesAgree(server.frame, window.frame, pairingTolerance)) {
        candidates.push_back(&server);
      }
    }
    std::uint32_t number = 0;
    if (candidates.size() == 1) {
      number = candidates.front()->number;
    } else {
      const ServerWindow* titled = nullptr;
      std::size_t matches = 0;
      for (const ServerWindow* candidate : candidates) {
        // Only the server's title is cleaned here, so the window's title must already be in
        // display form to match.
        if (candidate->title && vidoduro::TextHygiene::display(*candidate->title) == window.title) {
          titled = candidate;
          ++matches;
        }
      }
      // Two candidates with the same title are as ambiguous as none, so the number stays 0 instead
      // of being a guess.
      if (matches == 1) number = titled->number;
    }
    if (number != 0) used.insert(number);
    numbers.push_back(number);
  }
  return numbers;
}

}  // namespace quaymate
