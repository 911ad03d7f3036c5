/*
 * Carries out the helper's requests through the platform services: permissions, the macOS Dock,
 * windows, menus, keys, brightness, the Trash and media players. The constructor takes each
 * replaceable part from `parts` or builds a default from `services_`, and a missing service later
 * turns into a failure, empty or absent answer. Since calls arrive from several threads, work is
 * routed by what it touches: the pointer guard runs on the main loop, Dock changes on `dockQueue_`
 * and media events on `mediaQueue_`. Paths that show the Dock again on request switch the guard
 * off first.
 */
#include "Quaymate/NativeHelperSystem.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <utility>

#include "Platform/Accessibility/Names.hpp"
#include "Platform/ScreenCapture/ScreenCapture.hpp"
#include "Quaymate/RequestExecutor.hpp"
#include "QuaymateKit/AppMenuAccess.hpp"
#include "QuaymateKit/DockBadges.hpp"
#include "QuaymateKit/DockExpose.hpp"
#include "QuaymateKit/KeyCommandCore.hpp"
#include "QuaymateKit/MediaAppleEvents.hpp"
#include "QuaymateKit/Trash.hpp"
#include "QuaymateKit/WindowAccess.hpp"
#include "QuaymateKit/WindowCapture.hpp"
#include "QuaymateKit/WindowFrameWriter.hpp"
#include "QuaymateKit/WindowReadBudget.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/SystemDock/SystemDockPlan.hpp"

namespace quaymate {

using vidoduro::HelperFailure;
using vidoduro::HelperPermission;
namespace visibility = quaymatekit::SystemDockVisibility;
namespace wa = quaymatekit::WindowAccess;

// ---- the pointer guard

KitEdgeClamp::KitEdgeClamp(std::shared_ptr<platform::EventTaps> taps)
    : clamp_(std::make_shared<quaymatekit::SystemDockEdgeClamp::Context>(
                 [](const std::shared_ptr<platform::EventTapPort>& port, bool enabled) {
                   if (port) port->setEnabled(enabled);
                 }),
             std::move(taps)) {}

void KitEdgeClamp::update(std::vector<vidoduro::PinGuardZone> zones, bool trusted) {
  clamp_.update(std::move(zones), trusted);
}

ScreenCaptureAccess ScreenCaptureAccess::of(std::shared_ptr<platform::ScreenCapture> capture) {
  // One probe serves both as the silent check and as the request: being able to list the shareable
  // windows counts as having access. A missing capture service answers false. The closure holds
  // the service, so it stays alive as long as the access object does.
  auto listed = [capture] { return capture && capture->shareableWindows().has_value(); };
  return ScreenCaptureAccess{listed, listed};
}

// ---- making the bridge

namespace {

// Refuses every change and reads a Dock that shows itself: for services without preferences.
quaymatekit::SystemDockVisibility::Backend unavailableBackend() {
  using Backend = quaymatekit::SystemDockVisibility::Backend;
  // With writes answering false and no saved values to report, a hide cannot be reported as
  // completed and `restoreStep` finds nothing to undo.
  return Backend([] { return Backend::State{}; },
                 [](std::optional<bool>, const Backend::DelayChange&, const Backend::DelayChange&) {
                   return false;
                 },
                 [] { return std::optional<Backend::State>{}; },
                 [](const std::optional<Backend::State>&) { return false; }, [] {});
}

std::shared_ptr<platform::PreferenceDomain> domainOf(const platform::Services& services,
                                                     std::string_view name) {
  return services.preferences ? services.preferences->domain(name) : nullptr;
}

}  // namespace

NativeHelperSystem::NativeHelperSystem(platform::Services services, Parts parts)
    : services_(std::move(services)),
      dockBackend_(unavailableBackend()),
      dockQueue_(vidoduro::dispatch::SerialQueue::make(dockQueueLabel)),
      mediaQueue_(vidoduro::dispatch::SerialQueue::make(mediaQueueLabel)) {
  // `dockDomain_` is set even when a Dock backend is passed in, because `dockPreference` reads the
  // orientation and the Trash keys from it directly.
  dockDomain_ = domainOf(services_, platform::dockPreferenceDomain);
  if (parts.dockBackend) {
    dockBackend_ = std::move(*parts.dockBackend);
  } else if (auto defaults = domainOf(services_, vidoduro::HelperProtocol::helperBundleIdentifier);
             dockDomain_ && defaults) {
    // This needs both the Dock's domain and the helper's own. With either missing, the refusing
    // backend from the initializer list stays in place, so `dockBackend_` can be called without a
    // check.
    dockBackend_ = visibility::Backend::preferences(dockDomain_, std::move(defaults),
                                                    services_.workspace, [](bool) {});
  }
  edgeClamp_ = parts.edgeClamp ? std::move(parts.edgeClamp)
                               : std::make_shared<KitEdgeClamp>(services_.eventTaps);
  if (parts.emptyViaFinder) {
    emptyViaFinder_ = std::move(parts.emptyViaFinder);
  } else {
    // An absent result means the Trash was emptied. Having no Apple events service must therefore
    // produce an error value, or `emptyTrash` would report success.
    emptyViaFinder_ = [events = services_.appleEvents]() -> std::optional<platform::ScriptError> {
      if (!events)
        return platform::ScriptError{platform::aestatus::processNotFound,
                                     "No Apple events on this system."};
      return quaymatekit::Trash::emptyViaFinder(*events);
    };
  }
  brightness_ = parts.brightness
                    ? std::move(parts.brightness)
                    : quaymatekit::BuiltInBrightnessSource::displayServices([] { return false; });
  // Without a given folder or a default root, `trash_` stays empty: `isTrashFull` then answers
  // false and `openTrash` does nothing. `emptyTrash` does not depend on it, since it goes through
  // `emptyViaFinder_`.
  if (parts.trash) {
    trash_ = std::move(parts.trash);
  } else if (auto root = platform::TrashFolder::defaultRoot()) {
    trash_ = platform::TrashFolder(std::move(*root));
  }
  folderOpener_ = parts.folderOpener ? std::move(parts.folderOpener)
                                     : std::make_shared<platform::XdgFolderOpener>();
  screenCaptureAccess_ = parts.screenCaptureAccess
                             ? std::move(*parts.screenCaptureAccess)
                             : ScreenCaptureAccess::of(services_.screenCapture);
}

NativeHelperSystem::~NativeHelperSystem() = default;

// The services of the call that makes the instance are the ones it keeps; the argument of later
// calls is ignored. Use `makeNativeHelperSystem` for a separate instance with its own services or
// parts.
const std::shared_ptr<NativeHelperSystem>& NativeHelperSystem::shared(
    const platform::Services& services) {
  // A function-local static is made once even when two threads arrive together.
  static const std::shared_ptr<NativeHelperSystem> instance = makeNativeHelperSystem(services);
  return instance;
}

std::shared_ptr<NativeHelperSystem> makeNativeHelperSystem(const platform::Services& services,
                                                           NativeHelperSystem::Parts parts) {
  return std::make_shared<NativeHelperSystem>(services, std::move(parts));
}

// ---- threads

void NativeHelperSystem::onMainThread(const std::function<void()>& work) {
  // On the main thread the work runs in place, because a `sync` onto the loop from its own thread
  // would wait for itself. With no main loop it runs on the caller's thread. In each case the work
  // is finished on return, so callers may capture locals by reference.
  if (!services_.mainLoop || services_.mainLoop->isCurrent()) {
    work();
    return;
  }
  services_.mainLoop->sync(work);
}

// Waits for the update to run, so the guard is already off when a caller goes on to show the Dock.
void NativeHelperSystem::switchGuardOff() {
  onMainThread([this] { edgeClamp_->update({}, false); });
}

// ---- permissions

bool NativeHelperSystem::isGranted(HelperPermission permission) {
  switch (permission) {
    case HelperPermission::accessibility:
      // The argument is the prompt flag: false here for a silent check, true in
      // `requestPermission`.
      return services_.accessibility && services_.accessibility->isProcessTrusted(false);
    case HelperPermission::screenRecording:
      return screenCaptureAccess_.preflight && screenCaptureAccess_.preflight();
  }
  return false;
}

void NativeHelperSystem::requestPermission(HelperPermission permission) {
  // Marking comes before the work is posted, so when two connections ask for the same permission
  // at once, one of them posts the prompt and the other returns here.
  if (!asked_.markAsked(permission)) return;
  if (!services_.mainLoop) return;
  switch (permission) {
    case HelperPermission::accessibility:
      // Posted rather than run with `sync`, so the caller returns while the prompt is handled on
      // the main loop. The closure holds the service itself and does not need this object to be
      // alive.
      services_.mainLoop->post([accessibility = services_.accessibility] {
        if (accessibility) accessibility->isProcessTrusted(true);
      });
      return;
    case HelperPermission::screenRecording:
      services_.mainLoop->post([request = screenCaptureAccess_.request] {
        if (request) request();
      });
      return;
  }
}

// ---- apps

std::optional<HelperAppInfo> NativeHelperSystem::app(std::int32_t pid) {
  if (!services_.workspace) return std::nullopt;
  const auto application = services_.workspace->application(pid);
  if (!application) return std::nullopt;
  // There may be no frontmost application; `isFrontmost` is then false rather than the whole
  // answer absent.
  const auto front = services_.workspace->frontmostApplication();
  HelperAppInfo info;
  info.pid = pid;
  info.isRegular = application->activationPolicy() == platform::ActivationPolicy::regular;
  info.isTerminated = application->isTerminated();
  info.isFrontmost = front && front->pid() == pid;
  info.bundleIdentifier = application->bundleIdentifier();
  return info;
}

// ---- the macOS Dock and the pointer guard

std::optional<vidoduro::json::Value> NativeHelperSystem::dockPreference(std::string_view key) {
  if (!dockDomain_) return std::nullopt;
  // Synchronised before each copy so that a change another process made to the Dock's settings can
  // be seen. A missing domain gives an absent value, which callers treat like a key that is not
  // set.
  dockDomain_->synchronize();
  return dockDomain_->copy(key);
}

// Gathers several separate reads on the calling thread and does not wait for a change under way on
// `dockQueue_`. `hiddenByPelmora` is judged from the state read first, while `hiddenByHelper`
// comes from a check that uses the backend itself. An orientation that is not a string is left
// absent, and a missing time modifier counts as not hidden.
vidoduro::HelperSystemDock NativeHelperSystem::systemDock() {
  const auto state = dockBackend_.read();
  std::optional<std::string> orientation;
  if (auto value = dockPreference("orientation");
      value && value->kind() == vidoduro::json::Value::Kind::string)
    orientation = value->asString();
  const bool hiddenByHelper = visibility::isHiddenByThisEdition(dockBackend_);
  vidoduro::HelperSystemDock dock;
  dock.hiddenByPelmora = vidoduro::SystemDockPlan::isHiddenByUs(state);
  dock.hiddenByHelper = hiddenByHelper;
  dock.autohide = state.autohide;
  dock.hiddenTimeModifier =
      state.timeModifier && *state.timeModifier == vidoduro::SystemDockPlan::hiddenTimeModifier;
  dock.orientation = std::move(orientation);
  return dock;
}

bool NativeHelperSystem::setSystemDockHidden(bool hidden) {
  // Hiding leaves running guard zones alone: they come from setEdgeClamp only.
  if (!hidden) switchGuardOff();
  bool completed = false;
  // The serial queue keeps hide and show steps from different connections from mixing their
  // writes. `sync` returns after the block has run, so the reference to `completed` stays valid
  // and its value is final when it is returned.
  dockQueue_->sync([this, hidden, &completed] {
    completed = visibility::apply(hidden, dockBackend_).completed();
  });
  return completed;
}

void NativeHelperSystem::forceRestoreSystemDock() {
  // Same order as in the other paths that show the Dock: guard off on the main loop first, then
  // the change on `dockQueue_`. Unlike `restoreStep`, nothing is compared before the Dock is made
  // visible.
  switchGuardOff();
  dockQueue_->sync([this] { visibility::forceVisible(dockBackend_); });
}

void NativeHelperSystem::finishSystemDockHide() {
  // Uses the same queue as `setSystemDockHidden`, so finishing a hide cannot overlap a show that
  // another connection has just asked for.
  dockQueue_->sync([this] { visibility::finishHide(dockBackend_); });
}

void NativeHelperSystem::restartIgnoredSystemDockHide() {
  dockQueue_->sync([this] { visibility::restartIgnoredHide(dockBackend_); });
}

void NativeHelperSystem::setEdgeClamp(const std::vector<vidoduro::PinGuardZone>& zones) {
  // Trust is read inside the main-thread block, right before the update, so the guard gets the
  // current permission and not one from when the request came in. `zones` may be captured by
  // reference because `onMainThread` returns after the work is done.
  onMainThread([this, &zones] {
    const bool trusted =
        services_.accessibility && services_.accessibility->isProcessTrusted(false);
    edgeClamp_->update(zones, trusted);
  });
}

// Must run on `dockQueue_`, as both callers do, so that no other change falls between the reads
// and the write. A user's own autohide with a different delay is left alone, and so is a Dock with
// our delay but no saved values, since there would be nothing to put back. The delay can be
// compared exactly because it is matched against the same constant.
void NativeHelperSystem::restoreStep() {
  const auto current = dockBackend_.read();
  const auto saved = dockBackend_.saved();
  // Shown again only when this helper hid it: our delay, and the user's values kept.
  if (current.autohide && current.delay &&
      *current.delay == vidoduro::SystemDockPlan::hiddenDelay && saved)
    visibility::apply(false, dockBackend_);
}

void NativeHelperSystem::restoreSystemDockIfHiddenByHelper() {
  switchGuardOff();
  dockQueue_->sync([this] { restoreStep(); });
}

// Leaves out the guard step of `restoreSystemDockIfHiddenByHelper`, so this path does not itself
// wait on the main loop. The Dock is still restored under the same conditions.
void NativeHelperSystem::restoreSystemDockOnTermination() {
  dockQueue_->sync([this] { restoreStep(); });
}

// ---- windows

struct NativeHelperSystem::ServerWindow {
  HelperExecutor::ServerWindow window;
};

std::vector<NativeHelperSystem::ServerWindow> NativeHelperSystem::serverWindows(std::int32_t pid) {
  std::vector<ServerWindow> out;
  // An empty result also covers a missing window server and a failed listing. `windows` then still
  // lists what Accessibility reports, but has no server windows to pair with.
  if (!services_.windowServer) return out;
  const auto list = services_.windowServer->windowList({false, true});
  if (!list) return out;
  for (const auto& entry : *list) {
    // Pairing needs a number to hand out and bounds to compare, so entries lacking either are
    // dropped, as are those off layer 0. The name is passed on as it is.
    if (entry.ownerPid != pid || entry.layer != 0 || !entry.number || !entry.bounds) continue;
    out.push_back({HelperExecutor::ServerWindow{*entry.number, entry.name, *entry.bounds}});
  }
  return out;
}

std::vector<HelperListedWindow> NativeHelperSystem::windows(std::int32_t pid) {
  if (!services_.accessibility || !services_.clock) return {};
  const auto element = services_.accessibility->application(pid);
  const auto clock = services_.clock;
  // Reading another app's windows means waiting for that app to answer, so the budget limits the
  // time spent, and `maxListedWindows` limits the count. The clock is needed for this, which is
  // why a missing one gives an empty list above.
  const quaymatekit::WindowReadBudget budget(windowReadLimit, windowReadPerCall,
                                             [clock] { return clock->now(); });
  const auto readings =
      wa::readWindows(element, true, budget, maxListedWindows, wa::reader(services_));

  std::vector<HelperExecutor::ServerWindow> server;
  for (auto& entry : serverWindows(pid)) server.push_back(std::move(entry.window));
  std::vector<HelperExecutor::AccessibilityWindow> accessibility;
  accessibility.reserve(readings.size());
  for (const auto& reading : readings) accessibility.push_back({reading.title, reading.frame});
  // Accessibility gives titles, frames and elements, and the window server gives numbers. The
  // executor matches the two lists by these facts and answers in the order of `accessibility`,
  // which is the order of `readings`, so index i means the same window in both.
  const auto numbers = HelperExecutor::windowNumbers(accessibility, server);

  std::vector<HelperListedWindow> out;
  out.reserve(readings.size());
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const auto& reading = readings[i];
    // With three readings and two numbers, the third window gets 0, the value for a window that
    // was not paired.
    out.push_back({reading.title, reading.frame, reading.isMinimized, reading.element,
                   reading.isMain, i < numbers.size() ? numbers[i] : 0});
  }
  return out;
}

void NativeHelperSystem::perform(vidoduro::HelperWindowAction action, const HelperElement& window,
                                 std::int32_t pid) {
  using Action = vidoduro::HelperWindowAction;
  if (!window || !services_.accessibility) return;
  switch (action) {
    case Action::minimize:
      wa::setMinimized(services_, window, true);
      return;
    case Action::unminimize:
      wa::setMinimized(services_, window, false);
      return;
    case Action::close:
      wa::close(services_, window);
      return;
    case Action::raise: {
      // The minimized state is read before anything is changed, because `raiseWithCodes` needs it.
      // A read that fails or does not give a boolean counts as not minimized, so raising goes on.
      const auto value =
          wa::read(services_, window, platform::ax::name::minimized, raiseMinimizedReadTimeout);
      const bool minimized = value && value->as<bool>().value_or(false);
      if (services_.workspace) {
        // A hidden app is shown before its window is raised, since the windows of a hidden app
        // stay off screen. Making the app frontmost comes last, once the chosen window has been
        // raised.
        if (const auto application = services_.workspace->application(pid);
            application && application->isHidden())
          application->unhide();
      }
      wa::raiseWithCodes(services_, window, minimized);
      wa::makeFrontmost(services_, pid);
      return;
    }
  }
}

std::optional<vidoduro::Rect> NativeHelperSystem::displayBounds(vidoduro::Point containing) {
  if (!services_.windowServer) return std::nullopt;
  // At most one display is asked for, so a point shared by mirrored displays still gives one
  // answer. A point outside all displays gives an empty list and so an absent result.
  const auto displays = services_.windowServer->displaysContaining(containing, 1);
  if (!displays || displays->size() != 1) return std::nullopt;
  return services_.windowServer->displayBounds(displays->front());
}

std::optional<vidoduro::Rect> NativeHelperSystem::windowFrame(const HelperElement& window) {
  if (!window || !services_.accessibility) return std::nullopt;
  return quaymatekit::WindowFrameWriter::frame(services_, window);
}

quaymatekit::WindowFrameWriter::Outcome NativeHelperSystem::setWindowFrame(
    const HelperElement& window, const vidoduro::Rect& frame, const vidoduro::Rect& current,
    const vidoduro::Rect& within) {
  // Nothing has been written at this point, so the outcome is `unchanged`.
  if (!window || !services_.accessibility)
    return quaymatekit::WindowFrameWriter::Outcome::unchanged;
  return quaymatekit::WindowFrameWriter::write(services_, window, frame, current, within);
}

void NativeHelperSystem::picture(std::uint32_t window, std::int64_t maxPixels,
                                 std::function<void(HelperPictureResult)> completion) {
  // An empty callback is replaced once here, so the paths below can call it without a check. Each
  // path that calls it returns right after, which keeps it to one call.
  if (!completion) completion = [](HelperPictureResult) {};
  if (!services_.screenCapture || !services_.windowServer) {
    completion(HelperPictureResult::failed());
    return;
  }
  const auto content = services_.screenCapture->shareableWindows();
  if (!content) {
    completion(HelperPictureResult::failed());
    return;
  }
  const auto found =
      std::find_if(content->begin(), content->end(),
                   [&](const platform::ShareableWindow& w) { return w.windowID == window; });
  // A window the capture service does not list is refused; failing to get the list at all is a
  // failure, reported above.
  if (found == content->end()) {
    completion(HelperPictureResult::refused());
    return;
  }
  // The capture service's list carries no layer here; the window server's entry of the same
  // number gives it, and a window it does not list is not taken.
  bool ordinaryLayer = false;
  // If this listing fails, `ordinaryLayer` stays false and the picture is refused below. The
  // search stops at the first entry with the number, whatever its layer.
  if (const auto list = services_.windowServer->windowList({false, true})) {
    for (const auto& entry : *list) {
      if (entry.number == window) {
        ordinaryLayer = entry.layer == 0;
        break;
      }
    }
  }
  // The owner must be known as a running regular app other than the helper itself. An unknown
  // owner, or no workspace to ask, gives an absent value and so a refusal.
  const auto owner = found->ownerPid ? app(*found->ownerPid) : std::nullopt;
  if (!ordinaryLayer || !owner || owner->pid == selfPid() || !owner->isRegular ||
      owner->isTerminated) {
    completion(HelperPictureResult::refused());
    return;
  }
  // The same limit is used in both directions, which bounds the longest side: 512 gives a box of
  // 512 by 512, whether the window is wide or tall.
  const double side = static_cast<double>(maxPixels);
  quaymatekit::WindowCapture::captureImage(
      *services_.screenCapture, *services_.windowServer, *found, vidoduro::Size{side, side},
      std::nullopt,
      [completion = std::move(completion)](std::optional<platform::Image> image,
                                           std::optional<platform::PlatformError>) {
        // `completion` was moved into this callback, so from here on the callback alone reports
        // the result. A missing image and a failed PNG encoding both come out as `failed`.
        if (!image) {
          completion(HelperPictureResult::failed());
          return;
        }
        auto png = platform::encodePng(*image);
        if (!png) {
          completion(HelperPictureResult::failed());
          return;
        }
        completion(HelperPictureResult::png(std::move(*png)));
      });
}

std::optional<HelperStopAction> NativeHelperSystem::observeWindows(std::int32_t pid,
                                                                   std::function<void()> fired) {
  if (!services_.accessibility) return std::nullopt;
  // A local copy of the shared list, so that window moves can be added for this observation
  // without changing the list for other users of it.
  std::vector<std::string_view> notifications(wa::windowNotifications.begin(),
                                              wa::windowNotifications.end());
  notifications.push_back(platform::ax::name::windowMoved);
  auto stop = wa::observeWindows(services_, pid, notifications, std::move(fired));
  // An empty stop function means observing did not start. It is turned into an absent value so
  // that a caller never holds a stop action that cannot be run.
  if (!stop) return std::nullopt;
  return HelperStopAction(std::move(stop));
}

// ---- other apps

std::optional<std::map<std::string, std::string>> NativeHelperSystem::badges() {
  if (!services_.accessibility) return std::nullopt;
  // In the macOS Accessibility API, a timeout set on the system-wide element is the default for
  // the whole process, so it reaches beyond this one read. It is set before the read so that an
  // unresponsive Dock cannot hold it up for the longer standard time.
  services_.accessibility->setMessagingTimeout(services_.accessibility->systemWide(), badgeTimeout);
  return quaymatekit::DockBadges::read(services_);
}

bool NativeHelperSystem::quit(std::int32_t pid, bool force) {
  if (!services_.workspace) return false;
  const auto application = services_.workspace->application(pid);
  if (!application) return false;
  return force ? application->forceTerminate() : application->terminate();
}

HelperKeyOutcome NativeHelperSystem::sendKey(HelperKeyStroke key, std::int32_t pid,
                                             const std::function<bool()>& recheck) {
  if (!services_.accessibility || !services_.keyboard) return HelperKeyOutcome::eventsUnavailable;
  using Outcome = quaymatekit::KeyCommandCore::Outcome;
  switch (quaymatekit::KeyCommandCore::send(*services_.accessibility, *services_.keyboard,
                                            key.keyCode, key.flags, pid, recheck)) {
    case Outcome::sent:
      return HelperKeyOutcome::sent;
    case Outcome::eventsUnavailable:
      return HelperKeyOutcome::eventsUnavailable;
    case Outcome::targetRefused:
      return HelperKeyOutcome::targetRefused;
  }
  return HelperKeyOutcome::eventsUnavailable;
}

bool NativeHelperSystem::changeBrightness(float delta) {
  // The source and both of its functions may be empty, and calling an empty `std::function`
  // throws, so all are tested first.
  if (!brightness_ || !brightness_->get || !brightness_->set || !services_.windowServer)
    return false;
  const auto main = services_.windowServer->mainDisplay();
  if (!main) return false;
  const auto displays = services_.windowServer->activeDisplays();
  if (!displays) return false;
  // The main display alone is considered. With an external screen as the main one, the answer is
  // false even if the built-in panel is active too.
  const bool builtIn =
      std::any_of(displays->begin(), displays->end(),
                  [&](const platform::DisplayInfo& d) { return d.id == *main && d.builtIn; });
  if (!builtIn) return false;
  const auto current = brightness_->get(*main);
  if (!current) return false;
  const float sum = *current + delta;
  // A level that is not a number would pass through the clamp unchanged; never hand it on.
  if (std::isnan(sum)) return false;
  // Keeps the level within 0 to 1: 0.95 plus 0.1 is cut to 1, and 0.05 minus 0.1 is raised to 0.
  const float level = std::min(std::max(sum, 0.0f), 1.0f);
  return brightness_->set(*main, level);
}

std::optional<HelperMenuPlan> NativeHelperSystem::appMenuPlan(std::int32_t pid, bool isFinder) {
  if (!services_.accessibility) return std::nullopt;
  // The plan carries menu elements that a client may choose from much later. They come back
  // through `performMenuEntry`, which gets the expected entry as well because the app may have
  // changed its menus in between.
  const auto menus = quaymatekit::AppMenuAccess::readMenus(services_, pid, isFinder);
  if (!menus) return std::nullopt;
  return quaymatekit::AppMenuAccess::plan(*menus, isFinder);
}

bool NativeHelperSystem::performMenuEntry(const HelperElement& item,
                                          const quaymatekit::AppMenuAccess::MenuEntry& expected,
                                          bool isCommandN, std::int32_t pid) {
  if (!item || !services_.accessibility) return false;
  return quaymatekit::AppMenuAccess::perform(services_, item, expected, isCommandN, pid);
}

bool NativeHelperSystem::showAllWindows(const std::string& bundlePath) {
  if (!services_.accessibility) return false;
  return quaymatekit::DockExpose::showAllWindows(services_, bundlePath);
}

// ---- the Trash and the Finder

bool NativeHelperSystem::isTrashFull() {
  if (!trash_) return false;
  // The Dock preference lookup is passed as a function, so `isFull` can combine those settings
  // with the folder's contents and choose which keys to read.
  return quaymatekit::Trash::isFull([this](std::string_view key) { return dockPreference(key); },
                                    *trash_);
}

void NativeHelperSystem::openTrash() {
  if (!trash_ || !folderOpener_ || !services_.mainLoop) return;
  // Works on copies of the folder and the opener, so the posted task does not touch this object
  // when it runs later.
  services_.mainLoop->post(
      [trash = *trash_, opener = folderOpener_] { quaymatekit::Trash::open(trash, *opener); });
}

void NativeHelperSystem::emptyTrash(std::function<void(bool)> completion) {
  if (!completion) completion = [](bool) {};
  // Without a main loop the completion runs on the caller's thread before this returns; otherwise
  // it runs on the main loop after the Finder has been asked. Callers must be ready for both.
  if (!services_.mainLoop) {
    completion(false);
    return;
  }
  services_.mainLoop->post([empty = emptyViaFinder_, completion = std::move(completion)] {
    // No error means emptied, so the result is negated. An empty function counts as not emptied.
    const bool emptied = empty && !empty().has_value();
    completion(emptied);
  });
}

bool NativeHelperSystem::relaunchFinder() {
  if (!services_.workspace) return false;
  const auto finders = services_.workspace->applications(HelperExecutor::finderBundleIdentifier);
  // The first listed Finder decides. If it is already terminated the answer is false, and any
  // further entries are not tried.
  if (finders.empty() || finders.front()->isTerminated()) return false;
  return finders.front()->terminate();
}

// ---- media players

void NativeHelperSystem::mediaNowPlaying(
    vidoduro::MediaPlayer, std::int32_t pid,
    std::function<void(vidoduro::MediaNowPlaying)> completion) {
  if (!completion) completion = [](vidoduro::MediaNowPlaying) {};
  // The serial queue sends media events one after another, so a slow player holds up the requests
  // behind it, not the calling thread. The process id alone addresses the player here; the player
  // kind is not used.
  mediaQueue_->post([events = services_.appleEvents, pid, completion = std::move(completion)] {
    if (!events) {
      completion(vidoduro::MediaNowPlaying::unknown());
      return;
    }
    completion(quaymatekit::MediaAppleEvents::readNowPlaying(*events, pid, mediaTimeout));
  });
}

void NativeHelperSystem::mediaCommand(
    vidoduro::MediaPlayer player, std::int32_t pid, vidoduro::MediaCommand command,
    std::function<void(std::optional<HelperFailure>)> completion) {
  if (!completion) completion = [](std::optional<HelperFailure>) {};
  mediaQueue_->post(
      [events = services_.appleEvents, player, pid, command, completion = std::move(completion)] {
        if (!events) {
          completion(HelperFailure::systemRefused);
          return;
        }
        using Failure = quaymatekit::MediaAppleEvents::Failure;
        // A denied permission is kept apart from other failures so that the client can tell the
        // user what to grant. Any other failure becomes `systemRefused`, the same answer as when
        // there is no Apple events service.
        const auto failure =
            quaymatekit::MediaAppleEvents::perform(*events, command, player, pid, mediaTimeout);
        if (!failure) {
          completion(std::nullopt);
        } else if (*failure == Failure::notPermitted) {
          completion(HelperFailure::permissionMissing);
        } else {
          completion(HelperFailure::systemRefused);
        }
      });
}

}  // namespace quaymate
