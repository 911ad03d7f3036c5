#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace vidoduro::dispatch {

// A pending piece of delayed work. Cancelling is safe from any thread and idempotent; work that has
// already started is not interrupted. Dropping the handle does not cancel.
class Timer {
 public:
  Timer() = default;
  explicit Timer(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
  void cancel() const {
    if (cancelled_) cancelled_->store(true);
  }
  bool isCancelled() const { return !cancelled_ || cancelled_->load(); }
  explicit operator bool() const { return cancelled_ != nullptr; }

 private:
  std::shared_ptr<std::atomic<bool>> cancelled_;
};

// A serial context: work posted to it runs one piece at a time, in the order posted (delayed work in
// the order of its due time, then of posting). The main run loop, serial queues and the manual
// scheduler of tests are schedulers.
class Scheduler {
 public:
  using Work = std::function<void()>;
  virtual ~Scheduler() = default;

  // Queues `work` to run soon; returns at once.
  virtual void post(Work work) = 0;
  // Queues `work` to run once `seconds` have passed on this scheduler's clock.
  virtual Timer postAfter(double seconds, Work work) = 0;
  // True while the calling thread is running this scheduler's work.
  virtual bool isCurrent() const = 0;
  // This scheduler's clock, in seconds.
  virtual double now() const = 0;

  // Runs `work` on this scheduler and waits for it. Runs it at once when called from the scheduler
  // itself, so a serial queue never waits for itself. Exceptions from `work` reach the caller.
  void sync(const Work& work);
};

// Runs `work` every `interval` seconds on `scheduler` until the returned timer is cancelled.
Timer postRepeating(const std::shared_ptr<Scheduler>& scheduler, double interval, Scheduler::Work work);

}  // namespace vidoduro::dispatch
