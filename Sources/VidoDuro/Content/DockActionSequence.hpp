#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "VidoDuro/Content/DockAction.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace vidoduro {

// Runs the steps of a sequence action one after another, with each step's pause between it and the
// next. Carrying out one action is the caller's `execute`; the runner adds no time of its own and
// does not check availability.
namespace DockActionSequence {

// The step whose action threw, which ended the run.
struct Failure {
  std::size_t step;          // 1-based position of the failing step
  std::size_t count;         // the number of steps of the run
  std::exception_ptr error;  // what `execute` threw

  bool operator==(const Failure&) const = default;
};

// Carries out one action; may throw, which ends the run.
using Execute = std::function<void(const DockAction&)>;
// Waits `seconds`, then calls `resume` once, from any thread; the run goes on on its scheduler.
using Pause = std::function<void(double seconds, std::function<void()> resume)>;
// Receives the outcome: no failure when every step ran.
using Completion = std::function<void(std::optional<Failure>)>;

// The pause a run uses when none is given: a timer on the scheduler.
Pause waiting(std::shared_ptr<dispatch::Scheduler> on);

// Starts a run and returns at once. Everything happens on `scheduler` (the main queue when none is
// given): each step's action goes to `execute` in list order; after a step that has a pause and is
// not the last, the run awaits `pause` (waiting() on the scheduler when empty) without blocking the
// scheduler. The first step that throws ends the run: no later step runs and no pause follows.
// `completion` is called exactly once, on the scheduler, never from within run() itself. A resume
// called more than once counts once; a pause function that throws is passed over (the run goes on
// at once). The run holds its scheduler weakly: if the scheduler is destroyed mid-run, the run stops
// where it is and its completion is never called.
void run(std::vector<DockActionStep> steps, Execute execute, Pause pause, Completion completion,
         std::shared_ptr<dispatch::Scheduler> scheduler = nullptr);

}  // namespace DockActionSequence

}  // namespace vidoduro
