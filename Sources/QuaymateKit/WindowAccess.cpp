/*
 * Reads, changes and watches the windows of other apps through the accessibility interface in
 * `sys`. Reads and actions go to another process, so most of them first set a messaging timeout on
 * the element. Watching links an observer's callback to its stop function through a shared
 * ObserverSignal: the callback consults it before it calls the handler, and the teardown switches
 * it off before the observer is removed on its run loop.
 */
#include "QuaymateKit/WindowAccess.hpp"

#include <mutex>

#include "QuaymateKit/AXAttribute.hpp"

namespace quaymatekit::WindowAccess {

namespace ax = platform::ax;
namespace nm = platform::ax::name;

std::optional<ax::Value> read(const platform::Services& sys, const Element& element, std::string_view attribute,
                              float timeout) {
  auto& api = *sys.accessibility;
  // Without the timeout in place the attribute is not asked for at all, so a read cannot run past
  // the caller's limit unnoticed.
  if (api.setMessagingTimeout(element, timeout) != ax::code::success) return std::nullopt;
  ax::Value value;
  if (api.copyAttribute(element, attribute, value) != ax::code::success) return std::nullopt;
  return value;
}

bool perform(const platform::Services& sys, const Element& element, std::string_view action, float timeout) {
  auto& api = *sys.accessibility;
  if (api.setMessagingTimeout(element, timeout) != ax::code::success) return false;
  return api.performAction(element, action) == ax::code::success;
}

Reader<Element> reader(const platform::Services& sys) {
  // Captures `sys` by value, so the reader does not depend on the lifetime of the caller's
  // reference.
  return [sys](const Element& element, std::string_view attribute, float timeout) { return read(sys, element, attribute, timeout); };
}

void makeFrontmost(const platform::Services& sys, platform::Pid pid) {
  auto& api = *sys.accessibility;
  const Element app = api.application(pid);
  api.setMessagingTimeout(app, directActionTimeout);
  api.setAttribute(app, nm::frontmost, ax::Value(true));
}

RaiseCodes raiseWithCodes(const platform::Services& sys, const Element& window, bool unminimize) {
  auto& api = *sys.accessibility;
  api.setMessagingTimeout(window, directActionTimeout);
  // A true `unminimize` spares the read and writes at once; with false the window is still
  // restored if it reports itself minimised.
  if (unminimize || axAttribute<bool>(api, window, nm::minimized).value_or(false)) {
    api.setAttribute(window, nm::minimized, ax::Value(false));
  }
  const ax::Code mainCode = api.setAttribute(window, nm::main, ax::Value(true));
  // Attempted whatever the first code was, since raise() counts either of the two as success.
  const ax::Code raiseCode = api.performAction(window, nm::raise);
  return RaiseCodes{mainCode, raiseCode};
}

bool raise(const platform::Services& sys, const Element& window, bool unminimize) {
  const auto codes = raiseWithCodes(sys, window, unminimize);
  return codes.mainCode == ax::code::success || codes.raiseCode == ax::code::success;
}

void setMinimized(const platform::Services& sys, const Element& window, bool minimized) {
  sys.accessibility->setAttribute(window, nm::minimized, ax::Value(minimized));
}

void close(const platform::Services& sys, const Element& window) {
  auto& api = *sys.accessibility;
  const auto button = axAttribute<Element>(api, window, nm::closeButton);
  // A window that offers no close button stays as it is.
  if (!button) return;
  api.setMessagingTimeout(*button, directActionTimeout);
  api.performAction(*button, nm::press);
}

namespace {

// Shared by one observer's callback and its teardown. The lock guards both fields; the handler
// is never called with it held.
struct ObserverSignal {
  std::mutex lock;
  bool active = true;
  std::function<void()> fired;
};

// Owned by the stop function; makes the teardown happen once, also when the stop function is
// released without being called.
class ObserverTeardown {
 public:
  struct Resources {
    std::shared_ptr<ax::Observer> observer;
    std::shared_ptr<ObserverSignal> retainedSignal;  // the observer's context, kept until removal
    std::shared_ptr<vidoduro::dispatch::Scheduler> runLoop;
    // Runs last, once the observer and its context are released; may be empty.
    std::function<void()> onTeardown;
  };

  ObserverTeardown(std::shared_ptr<ObserverSignal> signal, Resources resources)
      : signal_(std::move(signal)), resources_(std::move(resources)) {}
  ~ObserverTeardown() { stop(); }

  // May be called repeatedly and from several threads: the swap under the lock hands the resources
  // to one caller, and the others find none.
  void stop() {
    std::optional<Resources> taken;
    {
      std::lock_guard guard(lock_);
      if (!resources_) return;
      taken.swap(resources_);
    }
    {
      // Comes before the removal, which may only be posted: notifications that arrive until it
      // runs find `active` false. Clearing `fired` also releases what the handler captured.
      std::lock_guard guard(signal_->lock);
      signal_->active = false;
      signal_->fired = nullptr;
    }
    // Copied out first, because the closure below takes everything in `taken`, this pointer
    // included.
    auto runLoop = taken->runLoop;
    auto removal = [resources = std::move(*taken)]() mutable {
      // The observer is invalidated while its context is still held, so the context outlives the
      // registrations that refer to it.
      resources.observer->invalidate();
      resources.observer.reset();
      resources.retainedSignal.reset();
      if (resources.onTeardown) resources.onTeardown();
    };
    // The removal belongs on the observer's run loop. From another thread it is posted, and stop()
    // may return before it has happened.
    if (!runLoop || runLoop->isCurrent()) {
      removal();
    } else {
      runLoop->post(std::move(removal));
    }
  }

 private:
  std::mutex lock_;
  std::shared_ptr<ObserverSignal> signal_;
  std::optional<Resources> resources_;
};

}  // namespace

std::function<void()> observeWindows(const platform::Services& sys, platform::Pid pid,
                                     const std::vector<std::string_view>& notifications, std::function<void()> fired) {
  auto& api = *sys.accessibility;
  // The callback adds registrations for windows created later through the observer itself.
  auto observerSlot = std::make_shared<std::weak_ptr<ax::Observer>>();
  // Reaches the observer through a weak pointer, so that the callback does not keep alive the
  // observer it belongs to.
  auto callback = [observerSlot](const Element& element, const std::string& notification, const std::shared_ptr<void>& context) {
    if (!context) return;
    auto signal = std::static_pointer_cast<ObserverSignal>(context);
    {
      std::lock_guard guard(signal->lock);
      if (!signal->active) return;
    }
    if (notification == nm::windowCreated) {
      if (auto observer = observerSlot->lock()) {
        observer->addNotification(element, nm::elementDestroyed, context);
        observer->addNotification(element, nm::titleChanged, context);
      }
    }
    // Copied under the lock and called after its release, so the handler may call the stop
    // function, which takes the same lock. `active` is tested again because a stop can come in
    // since the first test.
    std::function<void()> handler;
    {
      std::lock_guard guard(signal->lock);
      if (signal->active && signal->fired) handler = signal->fired;
    }
    if (handler) handler();
  };
  std::shared_ptr<ax::Observer> observer;
  // An empty function tells the caller that nothing is being watched; it must be tested before
  // use, as calling it throws.
  if (api.createObserver(pid, callback, observer) != ax::code::success || !observer) return {};
  *observerSlot = observer;

  auto signal = std::make_shared<ObserverSignal>();
  signal->fired = std::move(fired);
  const Element app = api.application(pid);
  api.setMessagingTimeout(app, directActionTimeout);
  for (std::string_view name : notifications) {
    const ax::Code result = observer->addNotification(app, name, signal);
    // Only a refused window-created registration gives up; a refusal of another notification
    // leaves the rest working.
    if (name == nm::windowCreated && result != ax::code::success && result != notificationAlreadyRegistered) {
      observer->invalidate();
      return {};
    }
  }
  // Scheduled after the registrations, so an observer given up above has not been put on the run
  // loop.
  observer->schedule(sys.mainLoop);
  auto teardown = std::make_shared<ObserverTeardown>(signal, ObserverTeardown::Resources{observer, signal, sys.mainLoop, nullptr});
  // Copies of this function share one teardown, and releasing the last copy stops the watching, so
  // the caller has to keep one.
  return [teardown] { teardown->stop(); };
}

std::function<void()> observeWindows(const platform::Services& sys, platform::Pid pid, std::function<void()> fired) {
  return observeWindows(sys, pid, std::vector<std::string_view>(windowNotifications.begin(), windowNotifications.end()),
                        std::move(fired));
}

}  // namespace quaymatekit::WindowAccess
