#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quaymate {

// Blocks SIGTERM on the calling thread; threads made afterwards inherit the mask. Call it first in
// main, before any thread exists, so that the signal is never taken by a thread that cannot
// handle it and its default action (ending the process at once) never runs.
void blockTerminationSignal();

// A signal source for SIGTERM: a thread of its own, named `label`, the only one with the signal
// unblocked, waiting for it through Asio's signal set. `handler` runs on that thread for each
// delivery. The signal is never set to ignored.
class TerminationSignal {
 public:
  static std::unique_ptr<TerminationSignal> start(std::string label, std::function<void()> handler);
  ~TerminationSignal();
  TerminationSignal(const TerminationSignal&) = delete;
  TerminationSignal& operator=(const TerminationSignal&) = delete;

  struct State;

 private:
  explicit TerminationSignal(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace quaymate
