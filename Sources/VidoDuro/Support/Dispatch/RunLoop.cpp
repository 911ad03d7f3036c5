/*
 * Runs posted and delayed work on whichever thread drives the Asio context. The work guard taken
 * in the constructor keeps run() waiting when nothing is queued, instead of returning.
 */
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

#include <chrono>

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include "VidoDuro/Support/Dispatch/Clock.hpp"

namespace vidoduro::dispatch {

RunLoop::RunLoop() : keepAlive_(asio::make_work_guard(io_)) {}

RunLoop::~RunLoop() {
  keepAlive_.reset();
  io_.stop();
}

const std::shared_ptr<RunLoop>& RunLoop::main() {
  static const std::shared_ptr<RunLoop> loop = std::make_shared<RunLoop>();
  return loop;
}

void RunLoop::run() { io_.run(); }

std::size_t RunLoop::runFor(double seconds) {
  if (!(seconds > 0)) return runPending();
  return io_.run_for(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds)));
}

std::size_t RunLoop::runPending() {
  // A stopped context would make poll() return at once without running anything.
  if (io_.stopped()) io_.restart();
  return io_.poll();
}

void RunLoop::stop() { io_.stop(); }

void RunLoop::restart() { io_.restart(); }

void RunLoop::post(Work work) { asio::post(io_, std::move(work)); }

Timer RunLoop::postAfter(double seconds, Work work) {
  auto cancelled = std::make_shared<std::atomic<bool>>(false);
  auto timer = std::make_shared<asio::steady_timer>(io_);
  const auto delay = seconds > 0 ? std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(seconds))
                                 : std::chrono::nanoseconds(0);
  timer->expires_after(delay);
  // The handler holds the timer because destroying an Asio timer cancels its wait. Cancelling the
  // returned handle only sets the flag, which is read when the time is up; the wait itself goes on
  // until then.
  timer->async_wait([timer, cancelled, work = std::move(work)](const std::error_code& error) {
    if (error || cancelled->load()) return;
    work();
  });
  return Timer(cancelled);
}

bool RunLoop::isCurrent() const { return io_.get_executor().running_in_this_thread(); }

double RunLoop::now() const { return UptimeClock::shared().now(); }

}  // namespace vidoduro::dispatch
