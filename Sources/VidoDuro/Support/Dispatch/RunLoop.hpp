#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>

#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace vidoduro::dispatch {

// A run loop over an Asio context: work posted from any thread runs on the thread that runs the
// loop. The process's main run loop is `RunLoop::main()`, run by the main thread; its scheduler is
// the main queue. Time is the process uptime.
class RunLoop final : public Scheduler {
 public:
  RunLoop();
  ~RunLoop() override;
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // The main run loop, made on first use and kept for the life of the process.
  static const std::shared_ptr<RunLoop>& main();

  // Runs work on the calling thread until stop() is called.
  void run();
  // Runs work on the calling thread for at most `seconds`, or until stop(); answers the pieces run.
  std::size_t runFor(double seconds);
  // Runs the work that is ready now without waiting (restarting a stopped loop first); answers
  // the pieces run.
  std::size_t runPending();
  // Makes run() return after the piece of work in progress. A stopped loop runs again after
  // restart().
  void stop();
  void restart();
  bool isStopped() const { return io_.stopped(); }

  void post(Work work) override;
  Timer postAfter(double seconds, Work work) override;
  bool isCurrent() const override;
  double now() const override;

  asio::io_context& context() { return io_; }

 private:
  mutable asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> keepAlive_;
};

}  // namespace vidoduro::dispatch
