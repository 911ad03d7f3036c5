/*
 * Runs posted work only on request, ordered by due time on a clock moved by hand. Posting files an
 * entry in one sorted map under the mutex. runUntilIdle and advance drain it through runDue, which
 * takes entries one by one with popDue and calls them with the lock released, so that work can
 * itself post more.
 */
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"

namespace vidoduro::dispatch {

ManualScheduler::ManualScheduler(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

void ManualScheduler::post(Work work) {
  std::lock_guard lock(mutex_);
  // The sequence number breaks ties, so pieces with equal due times run in the order posted.
  pending_.emplace(std::make_pair(clock_->now(), sequence_++), Entry{std::move(work), nullptr});
}

Timer ManualScheduler::postAfter(double seconds, Work work) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(mutex_);
  const double due = clock_->now() + (seconds > 0 ? seconds : 0);
  pending_.emplace(std::make_pair(due, sequence_++), Entry{std::move(work), cancelled});
  return Timer(cancelled);
}

bool ManualScheduler::isCurrent() const {
  std::lock_guard lock(mutex_);
  const auto self = std::this_thread::get_id();
  // A default thread id means that no work is running; only then does the owner thread count.
  if (runner_ != std::thread::id()) return runner_ == self;
  return owner_ == self;
}

bool ManualScheduler::popDue(double until, Entry& out) {
  std::lock_guard lock(mutex_);
  auto first = pending_.begin();
  if (first == pending_.end() || first->first.first > until) {
    runner_ = std::thread::id();
    return false;
  }
  out = std::move(first->second);
  pending_.erase(first);
  runner_ = std::this_thread::get_id();
  return true;
}

std::size_t ManualScheduler::runDue(double until) {
  std::size_t count = 0;
  Entry entry;
  while (popDue(until, entry)) {
    // Cancelled pieces leave the map here without being run or counted.
    if (entry.cancelled && entry.cancelled->load()) continue;
    try {
      entry.work();
    } catch (...) {
      // The scheduler is idle again for whoever handles the exception.
      std::lock_guard lock(mutex_);
      runner_ = std::thread::id();
      throw;
    }
    ++count;
  }
  return count;
}

std::size_t ManualScheduler::runUntilIdle() { return runDue(clock_->now()); }

std::size_t ManualScheduler::advance(double seconds) {
  // The end is fixed before work runs. From 1000, advance(5) runs a piece due at 1002, then one it
  // posts for 1004, and finishes at 1005.
  const double end = clock_->now() + (seconds > 0 ? seconds : 0);
  std::size_t count = runDue(clock_->now());
  for (;;) {
    double due;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty() || pending_.begin()->first.first > end) break;
      due = pending_.begin()->first.first;
    }
    if (due > clock_->now()) clock_->set(due);
    count += runDue(due);
  }
  if (end > clock_->now()) clock_->set(end);
  return count;
}

std::size_t ManualScheduler::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace vidoduro::dispatch
