/*
 * Observes a set of apps and turns their window reports into refreshes of the model. sync() picks
 * the apps to attach, attached() files each outcome under stops_ or refused_, and reports pass
 * through signal(), debounced() and cooledDown(), a cycle guarded by busy_. tick() refreshes
 * outside that cycle. stop() raises generation_, which the callbacks compare with the value they
 * captured, so work begun before a stop cannot alter the state after it.
 */
#include "VidoDuro/Windows/WindowViewWatcher.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "VidoDuro/Support/Dispatch/RunLoop.hpp"
#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace vidoduro {

namespace {

// The process's one attach queue. The main run loop is made first so that it outlives the queue
// at exit, when the queue drains its last works and posts their completions.
const std::shared_ptr<dispatch::SerialQueue>& attachQueue() {
  static const std::shared_ptr<dispatch::SerialQueue> queue = [] {
    dispatch::RunLoop::main();
    return dispatch::SerialQueue::make(std::string(WindowViewWatcher::attachQueueLabel));
  }();
  return queue;
}

// The pause after the app's (n + 1)-th refusal: 5 seconds doubling per refusal, at most 60.
double retryPause(std::int64_t earlierRefusals) {
  // Three earlier refusals give 5 * 8 = 40 seconds; four give 80, cut to 60. Six doublings are
  // already past the limit, so the clamp changes no result and keeps the conversion to int in
  // range.
  const int doublings = static_cast<int>(std::clamp<std::int64_t>(earlierRefusals, 0, 6));
  return std::min(WindowViewWatcher::longestRetry,
                  std::ldexp(WindowViewWatcher::firstRetry, doublings));
}

}  // namespace

WindowViewWatcher::Source WindowViewWatcher::Source::on(
    std::shared_ptr<dispatch::Scheduler> scheduler,
    std::function<StopCallback(Pid, Callback)> observe, Attach attach) {
  return Source{
      std::move(observe),
      [scheduler](double delay, Callback work) { scheduler->postAfter(delay, std::move(work)); },
      std::move(attach), [scheduler] { return scheduler->now(); }};
}

WindowViewWatcher::Attach WindowViewWatcher::Source::attachOffMain() {
  return [queue = attachQueue()](std::function<StopCallback()> work,
                                 std::function<void(StopCallback)> completion) {
    // The observer is made on the queue, but its stop callback is moved on to the main run loop,
    // because the completion changes the watcher's unlocked state.
    queue->post([work = std::move(work), completion = std::move(completion)]() mutable {
      StopCallback stop = work();
      dispatch::RunLoop::main()->post(
          [completion = std::move(completion), stop = std::move(stop)]() mutable {
            completion(std::move(stop));
          });
    });
  };
}

std::shared_ptr<WindowViewWatcher> WindowViewWatcher::make(std::shared_ptr<WindowViewModel> model,
                                                           Source source) {
  if (!model) throw std::invalid_argument("WindowViewWatcher needs a model");
  return std::make_shared<WindowViewWatcher>(Token{}, std::move(model), std::move(source));
}

WindowViewWatcher::WindowViewWatcher(Token, std::shared_ptr<WindowViewModel> model, Source source)
    : model_(std::move(model)), source_(std::move(source)) {}

WindowViewWatcher::~WindowViewWatcher() { stop(); }

void WindowViewWatcher::sync(const std::set<Pid>& pids) {
  running_ = pids;
  std::vector<StopCallback> detached;
  for (auto it = stops_.begin(); it != stops_.end();) {
    if (pids.count(it->first)) {
      ++it;
      continue;
    }
    detached.push_back(std::move(it->second));
    it = stops_.erase(it);
  }
  // Leaving the list also clears the refusal count, so an app listed again later is tried at once
  // and starts over at the 5-second pause.
  std::erase_if(refused_, [&](const auto& entry) { return !pids.count(entry.first); });
  // Called once the books are straight, so a stop callback that reaches back finds them so.
  for (const StopCallback& stop : detached) {
    if (stop) stop();
  }

  const double now = source_.now();
  for (const Pid pid : pids) {
    // An app dropped and listed again while its attach is under way is still in pending_, so no
    // second observer is made; attached() then adopts the first one.
    if (stops_.count(pid) || pending_.count(pid)) continue;
    const auto refusal = refused_.find(pid);
    if (refusal != refused_.end() && now < refusal->second.retryAt) continue;
    startAttach(pid);
  }
}

void WindowViewWatcher::startAttach(Pid pid) {
  // Must come before the attach call: an attach that completes before returning has attached()
  // erase the pid, and inserting it afterwards would leave it pending and block later tries.
  pending_.insert(pid);
  const std::weak_ptr<WindowViewWatcher> weak = weak_from_this();
  const std::int64_t generation = generation_;
  // The work may run on another thread: it touches nothing of the watcher but the observer it
  // makes, whose reports come back through the weak reference.
  auto work = [observe = source_.observe, weak, generation, pid]() -> StopCallback {
    return observe(pid, [weak, generation] {
      const std::shared_ptr<WindowViewWatcher> self = weak.lock();
      if (self && self->generation_ == generation) self->signal();
    });
  };
  auto completion = [weak, generation, pid](StopCallback stop) {
    const std::shared_ptr<WindowViewWatcher> self = weak.lock();
    if (!self || self->generation_ != generation) {
      if (stop) stop();  // arrived too late: remove the observer it made
      return;
    }
    self->attached(pid, std::move(stop));
  };
  source_.attach(std::move(work), std::move(completion));
}

void WindowViewWatcher::attached(Pid pid, StopCallback stop) {
  pending_.erase(pid);
  // The app was dropped by a sync() during the attach, so its observer is removed at once and a
  // refusal is not recorded.
  if (!running_.count(pid)) {
    if (stop) stop();
    return;
  }
  if (stop) {
    stops_[pid] = std::move(stop);
    refused_.erase(pid);
    return;
  }
  const auto earlier = refused_.find(pid);
  // The pause is computed from the refusals before this one: the first has 0 and waits 5 seconds,
  // the second has 1 and waits 10.
  const std::int64_t attempts = earlier == refused_.end() ? 0 : earlier->second.attempts;
  refused_[pid] = Refusal{attempts + 1, source_.now() + retryPause(attempts)};
}

void WindowViewWatcher::signal() {
  // A report at 0 s refreshes at 0.1 s and cools down until 0.35 s. Another at 0.2 s only sets
  // dirty_, and cooledDown() then starts a new cycle that refreshes at 0.45 s.
  if (busy_) {
    dirty_ = true;
    return;
  }
  busy_ = true;
  source_.schedule(debounce, [weak = weak_from_this(), generation = generation_] {
    if (const std::shared_ptr<WindowViewWatcher> self = weak.lock()) self->debounced(generation);
  });
}

void WindowViewWatcher::debounced(std::int64_t generation) {
  if (generation != generation_) return;
  // Cleared before the refresh, which covers the reports so far; one arriving during the refresh
  // sets it again and is not lost.
  dirty_ = false;
  model_->refresh();
  source_.schedule(cooldown, [weak = weak_from_this(), generation] {
    if (const std::shared_ptr<WindowViewWatcher> self = weak.lock()) self->cooledDown(generation);
  });
}

void WindowViewWatcher::cooledDown(std::int64_t generation) {
  // Without this check, a cool-down left from before stop() could clear busy_ in the middle of a
  // newer cycle.
  if (generation != generation_) return;
  busy_ = false;
  if (dirty_) {
    dirty_ = false;
    signal();
  }
}

void WindowViewWatcher::tick(double now) {
  if (!std::isfinite(now)) return;
  // Minus infinity marks that no tick has come yet; subtracting it would give an infinite gap and
  // refresh on the first tick.
  if (lastFallback_ == -std::numeric_limits<double>::infinity()) {
    lastFallback_ = now;
    return;
  }
  if (refused_.empty() && now - lastFallback_ < fallbackInterval) return;
  lastFallback_ = now;
  model_->refresh();
}

void WindowViewWatcher::stop() {
  // Moved out so that the stop callbacks run last, when the state is empty and generation_ already
  // raised; a callback that reaches back cannot disturb this loop.
  std::map<Pid, StopCallback> stops = std::move(stops_);
  stops_.clear();
  running_.clear();
  pending_.clear();
  refused_.clear();
  busy_ = false;
  dirty_ = false;
  ++generation_;
  lastFallback_ = -std::numeric_limits<double>::infinity();
  for (const auto& [pid, stop] : stops) {
    if (stop) stop();
  }
}

std::set<WindowViewWatcher::Pid> WindowViewWatcher::observed() const {
  std::set<Pid> out;
  for (const auto& entry : stops_) out.insert(entry.first);
  return out;
}

// An app being retried still counts here, since its refusal stays until an attach succeeds, the
// app leaves the list or stop() runs.
std::set<WindowViewWatcher::Pid> WindowViewWatcher::unobserved() const {
  std::set<Pid> out;
  for (const auto& entry : refused_) out.insert(entry.first);
  return out;
}

}  // namespace vidoduro
