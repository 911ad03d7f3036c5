#include "VidoDuro/Content/DockActionSequence.hpp"

#include <atomic>
#include <utility>

#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace vidoduro::DockActionSequence {

namespace {

// One run in progress; owned by the work it has posted to its scheduler, so it lives until the run
// completes (or until the scheduler drops its pending work). It holds the scheduler weakly, so that
// a scheduler's pending work never keeps the scheduler itself alive; a run whose scheduler is gone
// stops where it is.
struct Run : std::enable_shared_from_this<Run> {
  std::vector<DockActionStep> steps;
  Execute execute;
  Pause pause;
  Completion completion;
  std::weak_ptr<dispatch::Scheduler> scheduler;

  // Runs steps from `index` on until one throws, the list ends or a pause begins. On the scheduler.
  void from(std::size_t index) {
    for (std::size_t i = index; i < steps.size(); ++i) {
      try {
        execute(steps[i].action);
      } catch (...) {
        finish(Failure{i + 1, steps.size(), std::current_exception()});
        return;
      }
      const bool last = i + 1 == steps.size();
      if (!last && steps[i].pause) {
        awaitPause(*steps[i].pause, i + 1);
        return;
      }
    }
    finish(std::nullopt);
  }

  void awaitPause(double seconds, std::size_t next) {
    auto resumed = std::make_shared<std::atomic<bool>>(false);
    auto self = shared_from_this();
    std::function<void()> resume = [self, resumed, next] {
      if (resumed->exchange(true)) return;
      self->continueAt(next);
    };
    try {
      pause(seconds, std::move(resume));
    } catch (...) {
      // A pause that cannot wait is no step failure: the run goes on without it.
      if (!resumed->exchange(true)) continueAt(next);
    }
  }

  void continueAt(std::size_t next) {
    if (const auto on = scheduler.lock()) {
      on->post([self = shared_from_this(), next] { self->from(next); });
    }
  }

  void finish(std::optional<Failure> outcome) {
    Completion done = std::move(completion);
    if (done) done(std::move(outcome));
  }
};

}  // namespace

Pause waiting(std::shared_ptr<dispatch::Scheduler> on) {
  return [weak = std::weak_ptr<dispatch::Scheduler>(on)](double seconds,
                                                         std::function<void()> resume) {
    if (const auto scheduler = weak.lock()) scheduler->postAfter(seconds, std::move(resume));
  };
}

void run(std::vector<DockActionStep> steps, Execute execute, Pause pause, Completion completion,
         std::shared_ptr<dispatch::Scheduler> scheduler) {
  if (!scheduler) scheduler = dispatch::RunLoop::main();
  auto state = std::make_shared<Run>();
  state->steps = std::move(steps);
  state->execute = std::move(execute);
  state->pause = pause ? std::move(pause) : waiting(scheduler);
  state->completion = std::move(completion);
  state->scheduler = scheduler;
  scheduler->post([state] { state->from(0); });
}

}  // namespace vidoduro::DockActionSequence
