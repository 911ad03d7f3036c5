/*
 * Takes SIGTERM on a dedicated thread and turns each delivery into a handler call. start arms an
 * Asio signal set, then launches the thread, which unblocks the signal and runs the io_context
 * until the destructor stops and joins it. blockTerminationSignal has to come before other threads
 * are made, as they inherit its mask.
 */
#include "Quaymate/TerminationSignal.hpp"

#include <pthread.h>
#include <signal.h>

#include <future>
#include <thread>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/signal_set.hpp>

namespace quaymate {

void blockTerminationSignal() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

struct TerminationSignal::State {
  asio::io_context io;
  std::unique_ptr<asio::signal_set> signals;
  std::function<void()> handler;
  std::thread thread;

  void arm() {
    signals->async_wait([this](const std::error_code& error, int) {
      if (error) return;
      handler();
      // One async_wait serves one signal. Signals caught while the handler runs are queued by the
      // set and reach this next wait.
      arm();
    });
  }
};

std::unique_ptr<TerminationSignal> TerminationSignal::start(std::string label, std::function<void()> handler) {
  auto state = std::make_shared<State>();
  state->handler = std::move(handler);
  // The set installs its handler before the thread unblocks the signal, so no delivery is lost.
  state->signals = std::make_unique<asio::signal_set>(state->io, SIGTERM);
  state->arm();
  std::promise<void> ready;
  auto started = ready.get_future();
  state->thread = std::thread([state = state.get(), label = std::move(label), &ready] {
    // Linux limits thread names to 15 characters plus the terminator and rejects longer ones.
    pthread_setname_np(pthread_self(), label.substr(0, 15).c_str());
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    auto guard = asio::make_work_guard(state->io);
    ready.set_value();
    state->io.run();
  });
  started.wait();
  return std::unique_ptr<TerminationSignal>(new TerminationSignal(std::move(state)));
}

TerminationSignal::~TerminationSignal() {
  state_->io.stop();
  // Waits for a running handler to return, so the object must be destroyed on a thread other than
  // the handler's.
  if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace quaymate
