/*
 * Wraps the standard system calls so that chosen ones can be counted, failed, shortened, preceded
 * by a callback or turned into a kill. The static factories build a Fault and add() arms it. An
 * overridden call then goes through enter(), which updates the counts and returns a Decision, and
 * the override either reports that error through errno or forwards to SystemCalls. One
 * non-recursive mutex guards the faults, counts, open descriptors and fixed UUID. It is held for
 * short blocks only, never across a callback or a forwarded call, because a callback may come back
 * in through the same object.
 */
#include "VidoDuro/Support/FaultInjectingSystemCalls.hpp"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vidoduro {

using Fault = FaultInjectingSystemCalls::Fault;

// With nth left at 0 the fault hits each matching call; with nth 2 it lets the first through,
// fails the second and is then spent, though it stays in the list.
Fault Fault::failing(SystemCall call, int error, int nth) {
  Fault fault{call};
  fault.nth = nth;
  fault.action = Action::fail;
  fault.error = error;
  return fault;
}

// Aimed at write alone, since that is the one override that reads maxBytes from the decision.
Fault Fault::shortWrites(std::size_t maxBytes, int nth) {
  Fault fault{SystemCall::write};
  fault.nth = nth;
  fault.action = Action::shortWrite;
  fault.maxBytes = maxBytes;
  return fault;
}

// If `run` itself makes a call this fault matches, nth must not be 0, or the callback would set
// itself off again without end.
Fault Fault::before(SystemCall call, int nth, std::function<void()> run) {
  Fault fault{call};
  fault.nth = nth;
  fault.action = Action::callback;
  fault.run = std::move(run);
  return fault;
}

Fault Fault::killing(SystemCall call, int nth) {
  Fault fault{call};
  fault.nth = nth;
  fault.action = Action::kill;
  return fault;
}

// Callable only on a temporary, so it chains straight onto a factory, as in
// Fault::failing(SystemCall::open, EACCES).onPath("x"). Calls that hand enter() no path, such as
// read or fsync, can't match a non-empty text.
Fault Fault::onPath(std::string text) && {
  pathContains = std::move(text);
  return std::move(*this);
}

// The fault's own tally starts at zero here, so nth counts matching calls from this moment, not
// from construction.
void FaultInjectingSystemCalls::add(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(Armed{std::move(fault)});
}

void FaultInjectingSystemCalls::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

int FaultInjectingSystemCalls::count(SystemCall call) const {
  std::lock_guard lock(mutex_);
  return counts_[static_cast<std::size_t>(call)];
}

// Leaves the tallies of armed faults alone: a fault waiting for its third match keeps the progress
// it has made.
void FaultInjectingSystemCalls::resetCounts() {
  std::lock_guard lock(mutex_);
  counts_.fill(0);
}

std::set<int> FaultInjectingSystemCalls::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void FaultInjectingSystemCalls::fixNextUuid(Uuid uuid) {
  std::lock_guard lock(mutex_);
  nextUuid_ = uuid;
}

// Everything that needs shared state happens under the lock; the kill and the callbacks wait until
// it is released. Path arguments become string views, so callers must pass non-null C strings.
FaultInjectingSystemCalls::Decision FaultInjectingSystemCalls::enter(SystemCall call,
                                                                     std::string_view path,
                                                                     std::string_view otherPath) {
  std::vector<std::function<void()>> callbacks;
  bool kill = false;
  Decision decision;
  {
    std::lock_guard lock(mutex_);
    ++counts_[static_cast<std::size_t>(call)];
    for (Armed& armed : faults_) {
      const Fault& fault = armed.fault;
      if (fault.call != call) continue;
      // For calls with two paths a match in either is enough. An empty otherPath never contains a
      // non-empty text, so calls with one path need no special case.
      if (!fault.pathContains.empty() && path.find(fault.pathContains) == std::string_view::npos &&
          otherPath.find(fault.pathContains) == std::string_view::npos) {
        continue;
      }
      // Counted after the kind and path tests, so nth ignores other calls. With nth 2 on path "b",
      // opening a, b, c, b fires at the fourth open. The tally also rises when another fault
      // already fails this call.
      ++armed.seen;
      if (fault.nth != 0 && armed.seen != fault.nth) continue;
      switch (fault.action) {
        case Fault::Action::fail:
          // When several failing faults hit the same call, the one added first sets errno; for
          // short writes the one added last sets the limit.
          if (!decision.fail) {
            decision.fail = true;
            decision.error = fault.error;
          }
          break;
        case Fault::Action::shortWrite:
          decision.maxBytes = fault.maxBytes;
          break;
        case Fault::Action::callback:
          // Copied, not referenced: a callback may call add or clearFaults, which would invalidate
          // references into faults_.
          callbacks.push_back(fault.run);
          break;
        case Fault::Action::kill:
          kill = true;
          break;
      }
    }
  }
  // SIGKILL can't be caught, so no destructor or buffer flush runs, and callbacks due at the same
  // call don't run either.
  if (kill) ::kill(::getpid(), SIGKILL);
  // Callbacks run even when the decision is to fail, and before the override sets errno, so they
  // can't disturb the reported error.
  for (const auto& run : callbacks) run();
  return decision;
}

// Leaves `decision` declared in the calling method, which write relies on for its limit.
// __VA_OPT__ drops the comma for calls without a path. It returns -1, so it fits only methods with
// an integer result.
#define VIDODURO_FAULT(call, ...)                                   \
  const Decision decision = enter(call __VA_OPT__(, ) __VA_ARGS__); \
  if (decision.fail) {                                              \
    errno = decision.error;                                         \
    return -1;                                                      \
  }

int FaultInjectingSystemCalls::open(const char* path, int flags, mode_t mode) {
  VIDODURO_FAULT(SystemCall::open, path)
  const int descriptor = SystemCalls::open(path, flags, mode);
  if (descriptor >= 0) {
    // enter() has released the mutex by now, so locking again can't deadlock. Failed opens are not
    // recorded.
    std::lock_guard lock(mutex_);
    open_.insert(descriptor);
  }
  return descriptor;
}

// Path faults see the path argument alone, not the folder: "lib/a" doesn't match a file opened as
// "a" relative to lib.
int FaultInjectingSystemCalls::openat(int folder, const char* path, int flags, mode_t mode) {
  VIDODURO_FAULT(SystemCall::openat, path)
  const int descriptor = SystemCalls::openat(folder, path, flags, mode);
  if (descriptor >= 0) {
    std::lock_guard lock(mutex_);
    open_.insert(descriptor);
  }
  return descriptor;
}

// The descriptor leaves the set before the real close. Afterwards the kernel may hand the same
// number to another thread's open, and a late erase would remove that new entry.
int FaultInjectingSystemCalls::close(int descriptor) {
  {
    std::lock_guard lock(mutex_);
    open_.erase(descriptor);  // a faulted close still gives the descriptor up, as close(2) does
  }
  const Decision decision = enter(SystemCall::close);
  if (decision.fail) {
    // Really closed even when faulted, so no descriptor leaks. errno is set afterwards because
    // this close may change it.
    SystemCalls::close(descriptor);
    errno = decision.error;
    return -1;
  }
  return SystemCalls::close(descriptor);
}

ssize_t FaultInjectingSystemCalls::read(int descriptor, void* buffer, std::size_t count) {
  VIDODURO_FAULT(SystemCall::read)
  return SystemCalls::read(descriptor, buffer, count);
}

// With a limit of 4, a write of 10 bytes passes on 4 and the result tells the caller to continue
// from there. The limit is optional so that 0 differs from no limit.
ssize_t FaultInjectingSystemCalls::write(int descriptor, const void* buffer, std::size_t count) {
  VIDODURO_FAULT(SystemCall::write)
  if (decision.maxBytes && count > *decision.maxBytes) count = *decision.maxBytes;
  return SystemCalls::write(descriptor, buffer, count);
}

int FaultInjectingSystemCalls::fstat(int descriptor, struct stat* status) {
  VIDODURO_FAULT(SystemCall::fstat)
  return SystemCalls::fstat(descriptor, status);
}

int FaultInjectingSystemCalls::stat(const char* path, struct stat* status) {
  VIDODURO_FAULT(SystemCall::stat, path)
  return SystemCalls::stat(path, status);
}

int FaultInjectingSystemCalls::lstat(const char* path, struct stat* status) {
  VIDODURO_FAULT(SystemCall::lstat, path)
  return SystemCalls::lstat(path, status);
}

int FaultInjectingSystemCalls::fstatat(int folder, const char* path, struct stat* status,
                                       int flags) {
  VIDODURO_FAULT(SystemCall::fstatat, path)
  return SystemCalls::fstatat(folder, path, status, flags);
}

int FaultInjectingSystemCalls::flock(int descriptor, int operation) {
  VIDODURO_FAULT(SystemCall::flock)
  return SystemCalls::flock(descriptor, operation);
}

int FaultInjectingSystemCalls::linkat(int fromFolder, const char* from, int toFolder,
                                      const char* to, int flags) {
  VIDODURO_FAULT(SystemCall::linkat, from, to)
  return SystemCalls::linkat(fromFolder, from, toFolder, to, flags);
}

int FaultInjectingSystemCalls::renameat(int fromFolder, const char* from, int toFolder,
                                        const char* to) {
  VIDODURO_FAULT(SystemCall::renameat, from, to)
  return SystemCalls::renameat(fromFolder, from, toFolder, to);
}

int FaultInjectingSystemCalls::renameNoReplace(int fromFolder, const char* from, int toFolder,
                                               const char* to) {
  VIDODURO_FAULT(SystemCall::renameNoReplace, from, to)
  return SystemCalls::renameNoReplace(fromFolder, from, toFolder, to);
}

int FaultInjectingSystemCalls::unlinkat(int folder, const char* path, int flags) {
  VIDODURO_FAULT(SystemCall::unlinkat, path)
  return SystemCalls::unlinkat(folder, path, flags);
}

int FaultInjectingSystemCalls::mkdirat(int folder, const char* path, mode_t mode) {
  VIDODURO_FAULT(SystemCall::mkdirat, path)
  return SystemCalls::mkdirat(folder, path, mode);
}

int FaultInjectingSystemCalls::fsync(int descriptor) {
  VIDODURO_FAULT(SystemCall::fsync)
  return SystemCalls::fsync(descriptor);
}

int FaultInjectingSystemCalls::fchmod(int descriptor, mode_t mode) {
  VIDODURO_FAULT(SystemCall::fchmod)
  return SystemCalls::fchmod(descriptor, mode);
}

// Spelled out instead of using the macro, because failure here is an empty optional and not -1.
std::optional<std::string> FaultInjectingSystemCalls::realpath(const char* path) {
  const Decision decision = enter(SystemCall::realpath, path);
  if (decision.fail) {
    errno = decision.error;
    return std::nullopt;
  }
  return SystemCalls::realpath(path);
}

ssize_t FaultInjectingSystemCalls::readlink(const char* path, char* buffer, std::size_t size) {
  VIDODURO_FAULT(SystemCall::readlink, path)
  return SystemCalls::readlink(path, buffer, size);
}

ssize_t FaultInjectingSystemCalls::getrandom(void* buffer, std::size_t count, unsigned flags) {
  VIDODURO_FAULT(SystemCall::getrandom)
  return SystemCalls::getrandom(buffer, count, flags);
}

#undef VIDODURO_FAULT

// The fixed UUID is used once and then cleared. The lock ends before the base call, and this
// method is neither counted nor open to faults.
Uuid FaultInjectingSystemCalls::temporaryFileUuid() {
  {
    std::lock_guard lock(mutex_);
    if (nextUuid_) {
      const Uuid uuid = *nextUuid_;
      nextUuid_.reset();
      return uuid;
    }
  }
  return SystemCalls::temporaryFileUuid();
}

}  // namespace vidoduro
