#pragma once

#include <mutex>

namespace vidoduro::dispatch {

// A source of time in seconds and a way to let time pass. Stateful objects take one so that tests
// can drive time by hand instead of sleeping.
class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds on this clock's own scale; only differences are meaningful.
  virtual double now() const = 0;
  // Lets `seconds` pass on this clock; a real clock sleeps, a manual clock advances.
  virtual void sleepFor(double seconds) = 0;
};

// The process's monotonic time since boot (the uptime), which never jumps with the wall clock.
class UptimeClock final : public Clock {
 public:
  double now() const override;
  void sleepFor(double seconds) override;
  // One shared instance for code that takes a Clock& and has no other.
  static UptimeClock& shared();
};

// Time that moves only when told to. Safe to read and advance from any thread.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(double start = 1000.0) : now_(start) {}
  double now() const override;
  void sleepFor(double seconds) override { advance(seconds); }
  void advance(double seconds);
  void set(double seconds);

 private:
  mutable std::mutex mutex_;
  double now_;
};

}  // namespace vidoduro::dispatch
