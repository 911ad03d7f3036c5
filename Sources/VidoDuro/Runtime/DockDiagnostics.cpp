/*
 * Records dock transitions from callers' threads and writes them to a journal on a queue.
 * Recording only appends to a bounded list under `lock_` and schedules one delayed drain, which
 * moves the list into the journal. The journal and the expiry timer are used by the queued blocks
 * without the lock, so they rely on the queue running one block at a time. Opening is queued
 * first, ahead of draining, excerpts and erasing. A journal failure or a request to erase stops
 * recording for good.
 */
#include "VidoDuro/Runtime/DockDiagnostics.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "VidoDuro/Support/Dispatch/SerialQueue.hpp"

namespace vidoduro {

namespace {

double wallClockNow() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::shared_ptr<dispatch::Clock> systemUptime() {
  // The shared instance lives for the whole process; the pointer does not own it.
  return std::shared_ptr<dispatch::Clock>(&dispatch::UptimeClock::shared(),
                                          [](dispatch::Clock*) {});
}

}  // namespace

std::shared_ptr<DockDiagnostics> DockDiagnostics::make(const URL& directory) {
  return make(directory, dispatch::SerialQueue::make(queueLabel), defaultCapacity, wallClockNow);
}

std::shared_ptr<DockDiagnostics> DockDiagnostics::make(const URL& directory,
                                                       std::shared_ptr<dispatch::Scheduler> queue,
                                                       int capacity, WallClock clock,
                                                       std::shared_ptr<dispatch::Clock> uptime) {
  // Opening is a separate step because weak_from_this yields nothing inside the constructor,
  // before a shared_ptr owns the object.
  std::shared_ptr<DockDiagnostics> recorder(
      new DockDiagnostics(directory, std::move(queue), capacity, std::move(clock),
                          uptime ? std::move(uptime) : systemUptime()));
  recorder->open();
  return recorder;
}

// The capacity is forced into 1 to 512, so 0 becomes 1 and 1000 becomes 512. `started_` reads
// `uptime_`, which therefore has to be declared before it in the class.
DockDiagnostics::DockDiagnostics(const URL& directory, std::shared_ptr<dispatch::Scheduler> queue,
                                 int capacity, WallClock clock,
                                 std::shared_ptr<dispatch::Clock> uptime)
    : directory_(directory),
      queue_(std::move(queue)),
      capacity_(std::clamp(capacity, 1, 512)),
      clock_(std::move(clock)),
      uptime_(std::move(uptime)),
      started_(uptime_->now()) {}

DockDiagnostics::~DockDiagnostics() { expiry_.cancel(); }

void DockDiagnostics::post(dispatch::Scheduler::Work work) {
  // The block keeps the queue alive until it ran: a recorder released meanwhile, whose last
  // reference may be dropped on the queue itself, must not take queued excerpts and erasing with
  // it.
  queue_->post([queue = queue_, work = std::move(work)] { work(); });
}

void DockDiagnostics::open() {
  // Queued first, so it runs before every drain, excerpt and erase queued later.
  post([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (!self) return;
    try {
      self->journal_ = std::make_unique<DockDiagnosticsJournal>(self->directory_, self->clock_(),
                                                                retention, maximumBytes);
    } catch (...) {
      self->disable();
      return;
    }
    // A journal left by an earlier run may already hold records that will age out, so the timer is
    // set before anything new is recorded.
    self->armExpiry();
  });
}

// Replaces an identifier by a small number, so the journal never receives the identifier itself.
// An absent or overlong one gives 0, as does a new one once the map is full; known ones keep their
// number. The caller holds `lock_`.
std::int64_t DockDiagnostics::alias(const std::optional<std::string_view>& identifier,
                                    AliasMap& map) {
  if (!identifier || identifier->size() > maximumIdentifierBytes) return 0;
  if (const auto found = map.find(*identifier); found != map.end()) return found->second;
  if (map.size() >= maximumAliases) return 0;
  // Entries are never removed singly, so the size plus one is always unused: the first identifier
  // gets 1, the second 2.
  const auto number = static_cast<std::int64_t>(map.size()) + 1;
  map.emplace(std::string(*identifier), number);
  return number;
}

void DockDiagnostics::record(Kind kind, State before, State after, Reason reason,
                             std::optional<std::string_view> dockID,
                             std::optional<std::string_view> displayID) {
  std::lock_guard guard(lock_);
  if (stopped_) return;
  // Checked before the aliases are looked up, so a dropped event uses up no alias number. The flag
  // makes the next drain report the loss once, however many events were dropped.
  if (pending_.size() >= static_cast<std::size_t>(capacity_)) {
    overflow_ = true;
    return;
  }
  const std::int64_t dock = alias(dockID, docks_);
  const std::int64_t display = alias(displayID, displays_);
  const double time = clock_();
  // Uptime is used because the wall clock can be set back. A difference of 1.2345 seconds becomes
  // 1234, as the cast cuts off the fraction.
  const double elapsed = (uptime_->now() - started_) * 1000;
  // Negative (or NaN) uptime differences count as 0; a difference past the range saturates.
  const std::uint64_t elapsedMS = !(elapsed > 0)      ? 0
                                  : elapsed >= 1.8e19 ? UINT64_MAX
                                                      : static_cast<std::uint64_t>(elapsed);
  pending_.push_back(Event{time, elapsedMS, session_, kind, before, after, reason, dock, display});
  // One drain serves all events recorded until it runs; later calls just add to the list.
  if (!scheduled_) {
    scheduled_ = true;
    queue_->postAfter(drainDelay, [weak = weak_from_this()] {
      if (const auto self = weak.lock()) self->drain();
    });
  }
}

void DockDiagnostics::drain() {
  std::vector<Event> batch;
  bool overflowed = false;
  {
    std::lock_guard guard(lock_);
    // Swapping keeps the lock short, so callers of `record` do not wait for file work. Clearing
    // `scheduled_` in the same locked step lets an event arriving afterwards schedule its own
    // drain.
    batch.swap(pending_);
    overflowed = overflow_;
    overflow_ = false;
    scheduled_ = false;
  }
  // The notice follows the events that did fit, since the dropped ones came after them.
  if (overflowed)
    batch.push_back(Event{clock_(), 0, session_, Kind::queueOverflow, State::unknown,
                          State::unknown, Reason::capacity, 0, 0});
  if (journal_) {
    try {
      // An empty batch too: it lets the journal expire old records.
      journal_->append(batch, clock_());
    } catch (...) {
      disable();
      return;
    }
  }
  armExpiry();
}

// Keeps at most one expiry timer by cancelling the old one first. The timer runs a drain, which
// appends even an empty batch and then arms the next timer, so old records go without new events.
void DockDiagnostics::armExpiry() {
  expiry_.cancel();
  expiry_ = {};
  if (!journal_) return;
  const auto next = journal_->nextExpiry();
  if (!next) return;
  // An expiry already past would give a negative delay; the lower bound also stops drains from
  // following each other without pause.
  const double delay = std::max(*next - clock_(), shortestExpiryDelay);
  expiry_ = queue_->postAfter(delay, [weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->drain();
  });
}

// Ends recording after a journal failure. It runs on the queue and takes `lock_` itself, so it is
// called only after `drain` has released that lock. Later drains find no journal and discard their
// batch.
void DockDiagnostics::disable() {
  expiry_.cancel();
  expiry_ = {};
  journal_.reset();  // closes the files and releases the folder's lock
  std::lock_guard guard(lock_);
  stopped_ = true;
  pending_.clear();
  docks_.clear();
  displays_.clear();
}

// Returns at once; the waiting events are written when the queue reaches the block.
void DockDiagnostics::flush() {
  post([weak = weak_from_this()] {
    if (const auto self = weak.lock()) self->drain();
  });
}

// The completion runs on the queue, also when the recorder is gone or reading fails; both cases
// deliver the empty snapshot. It must be callable, unlike the optional one of `stopAndErase`.
void DockDiagnostics::snapshot(double seconds, std::function<void(Snapshot)> completion) {
  post([weak = weak_from_this(), seconds, completion = std::move(completion)] {
    const auto self = weak.lock();
    if (!self) {
      completion(Snapshot{});
      return;
    }
    // Writes waiting events first, so the excerpt includes what was recorded just before the
    // request. If this disables the recorder, `journal_` is null below and the result stays empty.
    self->drain();
    Snapshot out;
    if (self->journal_) {
      try {
        out = self->journal_->snapshot(seconds, self->clock_(), excerptLimit);
      } catch (...) {
        self->disable();
        completion(Snapshot{});
        return;
      }
    }
    self->armExpiry();
    completion(std::move(out));
  });
}

void DockDiagnostics::stopAndErase(std::function<void(bool)> completion) {
  {
    // Stopping happens at once on the caller's thread, so no event is accepted after this block
    // even while the erasing still waits in the queue.
    std::lock_guard guard(lock_);
    stopped_ = true;
    pending_.clear();
    docks_.clear();
    displays_.clear();
  }
  // Holds a strong reference, unlike the other blocks: the erasing must happen even if the caller
  // releases the recorder right away.
  post([self = shared_from_this(), completion = std::move(completion)] {
    self->expiry_.cancel();
    self->expiry_ = {};
    // The journal has to go before the erasing, because it holds the files open and the folder
    // locked.
    self->journal_.reset();
    const bool gone = DockDiagnosticsJournal::erase(self->directory_);
    if (completion) completion(gone);
  });
}

}  // namespace vidoduro
