/*
 * Keeps one of three states: a live watch, a scheduled retry, or neither. start() opens a watch
 * through open(), whose events come back through received(). A plain change is reported there; a
 * replacement drops the watch and enters reopen(), which calls open() again and reschedules itself
 * until it succeeds or the delays run out. Late callbacks are told from current ones by comparing
 * generation_ and the identity of source_ before any state changes.
 */
#include "VidoDuro/Storage/FileReplacementWatcher.hpp"

#include <utility>

#include "VidoDuro/Storage/FileURL.hpp"

namespace vidoduro {

std::shared_ptr<FileReplacementWatcher> FileReplacementWatcher::make(
    std::shared_ptr<dispatch::Scheduler> queue, std::vector<double> retryDelays, Resolve resolve,
    Handler handler, std::shared_ptr<FileEventSource> events) {
  return std::make_shared<FileReplacementWatcher>(std::move(queue), std::move(retryDelays),
                                                  std::move(resolve), std::move(handler),
                                                  std::move(events));
}

FileReplacementWatcher::FileReplacementWatcher(std::shared_ptr<dispatch::Scheduler> queue,
                                               std::vector<double> retryDelays, Resolve resolve,
                                               Handler handler,
                                               std::shared_ptr<FileEventSource> events)
    : queue_(std::move(queue)),
      retryDelays_(std::move(retryDelays)),
      resolve_(std::move(resolve)),
      handler_(std::move(handler)),
      events_(std::move(events)) {}

FileReplacementWatcher::~FileReplacementWatcher() {
  // Nothing else can reach the state now: queued events and retries hold the watcher weakly and
  // find it gone.
  pendingRetry_.cancel();
  if (source_) source_->cancel();
}

void FileReplacementWatcher::onQueue(const std::function<void()>& work) const {
  // A sync() from the queue onto itself would wait for its own end, so work already there runs
  // directly.
  if (queue_->isCurrent()) {
    work();
  } else {
    queue_->sync(work);
  }
}

bool FileReplacementWatcher::start() {
  bool watching = false;
  onQueue([&] {
    stopNow();
    // stopNow() has just raised generation_, so the number passed here is current and the check in
    // open() lets it through.
    watching = open(generation_);
  });
  return watching;
}

void FileReplacementWatcher::stop() {
  onQueue([&] { stopNow(); });
}

bool FileReplacementWatcher::isWatching() const {
  bool watching = false;
  onQueue([&] { watching = source_ != nullptr; });
  return watching;
}

void FileReplacementWatcher::stopNow() {
  // A retry that has already left the timer carries the old number and returns early in reopen().
  ++generation_;
  pendingRetry_.cancel();
  pendingRetry_ = {};
  if (source_) {
    source_->cancel();
    source_.reset();
  }
}

bool FileReplacementWatcher::open(std::uint64_t generation) {
  if (generation != generation_) return false;
  const std::optional<URL> url = resolve_();
  if (!url) return false;
  // The handler has to exist before the watch it identifies, so it captures an empty slot that is
  // filled once watch() has returned. Events run on the same serial queue as this function and so
  // find it filled. The slot is weak because the watch owns the handler: a strong pointer would
  // keep the watch alive through itself.
  auto slot = std::make_shared<std::weak_ptr<FileWatch>>();
  std::weak_ptr<FileReplacementWatcher> weakSelf = weak_from_this();
  std::unique_ptr<FileWatch> watch =
      events_->watch(FileURL::path(*url), queue_, [weakSelf, slot](FileEvents events) {
        if (auto self = weakSelf.lock()) self->received(*slot, events);
      });
  if (!watch) return false;
  source_ = std::shared_ptr<FileWatch>(std::move(watch));
  *slot = source_;
  return true;
}

void FileReplacementWatcher::received(const std::weak_ptr<FileWatch>& from, FileEvents events) {
  const std::shared_ptr<FileWatch> watch = from.lock();
  // An event of a watch that has been replaced or cancelled meanwhile.
  if (!watch || watch != source_) return;
  if (events.isDisjoint(FileEvents::replaced)) {
    handler_(Event::changed);
    return;
  }
  // Cleared first, so events still queued from the old watch fail the comparison above; the local
  // pointer keeps the object alive for cancel().
  source_.reset();
  watch->cancel();
  reopen(0, generation_);
}

void FileReplacementWatcher::reopen(std::size_t attempt, std::uint64_t generation) {
  if (generation != generation_) return;
  pendingRetry_ = {};
  if (open(generation)) {
    // Writes made between the swap and the new watch raised no event, so reopening itself counts
    // as a change. The handler is called last because it may call stop() or start().
    handler_(Event::changed);
    return;
  }
  // With delays {0.1, 0.5} there are three attempts: at once, 0.1 s later and 0.5 s after that;
  // then the file is reported lost.
  if (attempt < retryDelays_.size()) {
    std::weak_ptr<FileReplacementWatcher> weakSelf = weak_from_this();
    pendingRetry_ = queue_->postAfter(retryDelays_[attempt], [weakSelf, attempt, generation] {
      if (auto self = weakSelf.lock()) self->reopen(attempt + 1, generation);
    });
    return;
  }
  handler_(Event::lost);
}

}  // namespace vidoduro
