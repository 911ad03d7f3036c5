/*
 * Builds blocking and repeating calls on top of post and postAfter. Repeating work lives in a
 * shared Repeater that each pending piece keeps alive.
 */
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

#include <exception>
#include <future>

namespace vidoduro::dispatch {

void Scheduler::sync(const Work& work) {
  if (isCurrent()) {
    work();
    return;
  }
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  post([&] {
    try {
      work();
      done.set_value();
    } catch (...) {
      done.set_exception(std::current_exception());
    }
  });
  // Blocks until the posted piece has finished, and rethrows what it threw.
  finished.get();
}

namespace {

struct Repeater : std::enable_shared_from_this<Repeater> {
  // Weak, because the scheduler's pending work owns the repeater; a strong pointer back would form
  // a cycle.
  std::weak_ptr<Scheduler> scheduler;
  double interval = 0;
  Scheduler::Work work;
  std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);

  void arm() {
    auto target = scheduler.lock();
    if (!target || cancelled->load()) return;
    target->postAfter(interval, [self = shared_from_this()] {
      if (self->cancelled->load()) return;
      self->work();
      // The next wait starts after the work ends: an interval of 5 with work lasting 1 second
      // gives starts about 6 seconds apart.
      self->arm();
    });
  }
};

}  // namespace

Timer postRepeating(const std::shared_ptr<Scheduler>& scheduler, double interval, Scheduler::Work work) {
  auto repeater = std::make_shared<Repeater>();
  repeater->scheduler = scheduler;
  repeater->interval = interval > 0 ? interval : 0;
  repeater->work = std::move(work);
  repeater->arm();
  return Timer(repeater->cancelled);
}

}  // namespace vidoduro::dispatch
