#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "VidoDuro/Windows/WindowViewModel.hpp"

namespace vidoduro {

namespace dispatch {
class Scheduler;
}

// Keeps a window view model fresh while a dock shows window view. It observes the windows of
// every shown app (the app supplies the observing), turns the observers' reports into debounced,
// spaced-out refreshes, retries apps that refuse an observer after growing pauses (5, 10, 20, 40,
// then 60 seconds) and polls on every tick while any app refuses, and refreshes at least every
// `fallbackInterval` seconds of ticks to catch anything missed.
//
// Threads: the watcher and its model belong to one thread (the app's main thread): every call,
// every scheduled step and every attach completion runs there, and it holds no lock. Only the
// attach work (the call of `Source::observe`) may run elsewhere; the change callback handed to
// `observe` must be called on the watcher's thread.
//
// Every callback the watcher hands out holds it weakly and is tied to the current generation:
// after stop() or release they do nothing, except that an observer arriving too late is removed.
// Releasing the watcher runs stop().
class WindowViewWatcher final : public std::enable_shared_from_this<WindowViewWatcher> {
 public:
  using Pid = std::int32_t;
  using Callback = std::function<void()>;
  // Removes an observer. An empty one stands for none: the app refused to be observed.
  using StopCallback = std::function<void()>;
  // Runs `work` (which attaches an observer) and then `completion` with what it returned; the
  // completion on the watcher's thread.
  using Attach = std::function<void(std::function<StopCallback()> work,
                                    std::function<void(StopCallback)> completion)>;

  // How the watcher observes, waits, attaches and reads the time. All four are required.
  struct Source {
    // Starts observing the windows of `pid`, calling `onChange` whenever they change; answers the
    // callback that stops it, or an empty one when the app refuses.
    std::function<StopCallback(Pid pid, Callback onChange)> observe;
    // Runs `work` once after `delay` seconds, on the watcher's thread.
    std::function<void(double delay, Callback work)> schedule;
    Attach attach;
    // Seconds on the clock `schedule` waits by.
    std::function<double()> now;

    // Waits and reads the time on `scheduler` (which must run on the watcher's thread).
    static Source on(std::shared_ptr<dispatch::Scheduler> scheduler,
                     std::function<StopCallback(Pid, Callback)> observe, Attach attach);

    // An `attach` that runs the work on one serial queue for the whole process (labelled
    // `attachQueueLabel`, made on first use), one work at a time in the order started, so that a
    // slow app never stalls the main thread; each completion is posted to the main run loop.
    static Attach attachOffMain();
  };

  static constexpr double debounce = 0.1;         // seconds from a report to its refresh
  static constexpr double cooldown = 0.25;        // seconds after a refresh before the next
  static constexpr double fallbackInterval = 60;  // seconds of ticks between fallback refreshes
  static constexpr double firstRetry = 5;         // seconds before retrying a refusing app
  static constexpr double longestRetry = 60;      // the pauses double up to this
  static constexpr std::string_view attachQueueLabel = "WindowViewWatcher.attach";

  // The watcher keeps `model`; a null one throws std::invalid_argument.
  static std::shared_ptr<WindowViewWatcher> make(std::shared_ptr<WindowViewModel> model,
                                                 Source source);

  ~WindowViewWatcher();
  WindowViewWatcher(const WindowViewWatcher&) = delete;
  WindowViewWatcher& operator=(const WindowViewWatcher&) = delete;

  const std::shared_ptr<WindowViewModel>& model() const { return model_; }
  const Source& source() const { return source_; }

  // Observes exactly the apps `pids`: stops the observers of apps no longer listed and starts an
  // attach, in ascending order, for each listed app that is neither observed nor being attached,
  // unless it refused and its retry time has not come. Call it again later to retry refusals.
  void sync(const std::set<Pid>& pids);
  // Something changed: asks for a refresh `debounce` seconds from now, unless one is already
  // coming; a report during the cool-down after a refresh earns exactly one more.
  void signal();
  // The owner's periodic timer, `now` on the source's clock. The first tick only starts the
  // count; later ones refresh while an app refuses its observer, and otherwise once
  // `fallbackInterval` seconds have passed since the last fallback refresh. A non-finite `now`
  // does nothing.
  void tick(double now);
  // Stops every observer and voids everything under way (attaches, scheduled refreshes,
  // observers' reports); the watcher can be synced again afterwards.
  void stop();

  // The apps observed now.
  std::set<Pid> observed() const;
  // The apps that refused an observer (and are polled meanwhile).
  std::set<Pid> unobserved() const;

 private:
  struct Token {};
  struct Refusal {
    std::int64_t attempts;  // refusals so far
    double retryAt;         // the earliest time of the next try
  };

 public:
  WindowViewWatcher(Token, std::shared_ptr<WindowViewModel> model, Source source);

 private:
  void startAttach(Pid pid);
  void attached(Pid pid, StopCallback stop);
  void debounced(std::int64_t generation);
  void cooledDown(std::int64_t generation);

  std::shared_ptr<WindowViewModel> model_;
  Source source_;
  std::map<Pid, StopCallback> stops_;  // the apps observed now
  std::set<Pid> running_;              // the apps to observe, as last synced
  std::set<Pid> pending_;              // the apps whose attach is under way
  std::map<Pid, Refusal> refused_;
  bool busy_ = false;   // a debounced refresh or its cool-down is under way
  bool dirty_ = false;  // a report came during `busy_`
  std::int64_t generation_ = 0;
  double lastFallback_ = -std::numeric_limits<double>::infinity();
};

}  // namespace vidoduro
