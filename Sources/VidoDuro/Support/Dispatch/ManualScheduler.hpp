#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "VidoDuro/Support/Dispatch/Clock.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace vidoduro::dispatch {

// A scheduler for tests: nothing runs until the test asks, and time is a ManualClock. Work may be
// posted from any thread. The thread running its work, or the thread that made it while no work is
// running, counts as the scheduler's own thread (so sync() from the test body runs at once).
class ManualScheduler final : public Scheduler {
 public:
  explicit ManualScheduler(std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>());

  const std::shared_ptr<ManualClock>& clock() const { return clock_; }

  void post(Work work) override;
  Timer postAfter(double seconds, Work work) override;
  bool isCurrent() const override;
  double now() const override { return clock_->now(); }

  // Runs every piece that is due now, including pieces that become due while running; answers
  // the number run. An exception from a piece stops the run and reaches the caller.
  std::size_t runUntilIdle();
  // Moves the clock forward by `seconds`, running each piece at its due time, in order.
  std::size_t advance(double seconds);
  // Pieces waiting, due or not (cancelled ones included until their time comes).
  std::size_t pendingCount() const;

 private:
  struct Entry {
    Work work;
    std::shared_ptr<std::atomic<bool>> cancelled;
  };
  bool popDue(double until, Entry& out);
  std::size_t runDue(double until);

  std::shared_ptr<ManualClock> clock_;
  std::thread::id owner_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  std::multimap<std::pair<double, std::uint64_t>, Entry> pending_;
  std::uint64_t sequence_ = 0;
  std::thread::id runner_;
};

}  // namespace vidoduro::dispatch
