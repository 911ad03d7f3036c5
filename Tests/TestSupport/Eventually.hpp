#pragma once

#include <chrono>
#include <thread>

namespace testsupport {

// How long a test waits for something another thread or process does. Generous, since a loaded
// machine may stall a thread for seconds; a passing test pays only for what it waits for.
inline constexpr std::chrono::milliseconds patience{20'000};

// Polls `condition` until it holds or `within` has passed; answers its last value.
template <class Condition>
bool eventually(Condition&& condition, std::chrono::milliseconds within = patience) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return condition();
}

}  // namespace testsupport
