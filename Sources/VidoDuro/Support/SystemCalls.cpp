/*
 * Forwards file, time, process and random-number requests to the operating system, and keeps the
 * process-wide pointer that decides which SystemCalls object receives them. Most members are plain
 * pass-throughs that leave the result and errno as the system set them. The exclusive rename, path
 * resolution, clock and sleep members add logic of their own. Closing a UniqueDescriptor goes
 * through whichever object is current at that moment, not the one in use when it was opened.
 */
#include "VidoDuro/Support/SystemCalls.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace vidoduro {

// Constant initialization makes the pointer usable even from constructors of other static objects.
constinit std::atomic<SystemCalls*> SystemCalls::installed_{nullptr};

SystemCalls& SystemCalls::standard() {
  static SystemCalls calls;
  return calls;
}

// A null previous pointer is reported as the standard object, so the result can always be
// dereferenced or passed back to install. Nested replacements must be undone in reverse order, or
// an outer one's pointer is put back too early.
SystemCalls* SystemCalls::install(SystemCalls* calls) {
  SystemCalls* previous = installed_.exchange(calls, std::memory_order_acq_rel);
  return previous != nullptr ? previous : &standard();
}

int SystemCalls::open(const char* path, int flags, mode_t mode) {
  return ::open(path, flags, mode);
}
int SystemCalls::openat(int folder, const char* path, int flags, mode_t mode) {
  return ::openat(folder, path, flags, mode);
}
int SystemCalls::close(int descriptor) { return ::close(descriptor); }
ssize_t SystemCalls::read(int descriptor, void* buffer, std::size_t count) {
  return ::read(descriptor, buffer, count);
}
ssize_t SystemCalls::write(int descriptor, const void* buffer, std::size_t count) {
  return ::write(descriptor, buffer, count);
}
int SystemCalls::fstat(int descriptor, struct stat* status) { return ::fstat(descriptor, status); }
int SystemCalls::stat(const char* path, struct stat* status) { return ::stat(path, status); }
int SystemCalls::lstat(const char* path, struct stat* status) { return ::lstat(path, status); }
int SystemCalls::fstatat(int folder, const char* path, struct stat* status, int flags) {
  return ::fstatat(folder, path, status, flags);
}
int SystemCalls::flock(int descriptor, int operation) { return ::flock(descriptor, operation); }
int SystemCalls::linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}
int SystemCalls::renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

int SystemCalls::renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
  const long result = ::syscall(SYS_renameat2, fromFolder, from, toFolder, to, RENAME_NOREPLACE);
  if (result == 0) return 0;
  // Only these errors mean the flag or call is unsupported; others, such as EEXIST, are final and
  // reach the caller with errno intact.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  // The file system does not know the flag: a link cannot replace a name either.
  if (linkat(fromFolder, from, toFolder, to, 0) != 0) return -1;
  if (unlinkat(fromFolder, from, 0) != 0) {
    // The cleanup unlinkat may overwrite errno, so the error that made the move fail is saved and
    // restored.
    const int error = errno;
    unlinkat(toFolder, to, 0);  // the move failed: leave only the old name
    errno = error;
    return -1;
  }
  return 0;
}

int SystemCalls::unlinkat(int folder, const char* path, int flags) {
  return ::unlinkat(folder, path, flags);
}
int SystemCalls::mkdirat(int folder, const char* path, mode_t mode) {
  return ::mkdirat(folder, path, mode);
}
int SystemCalls::fsync(int descriptor) { return ::fsync(descriptor); }
int SystemCalls::fchmod(int descriptor, mode_t mode) { return ::fchmod(descriptor, mode); }
int SystemCalls::ftruncate(int descriptor, off_t length) { return ::ftruncate(descriptor, length); }

std::optional<std::string> SystemCalls::realpath(const char* path) {
  // Given a null buffer, realpath allocates the result with malloc, so it must be released with
  // free once copied into the string.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path, nullptr), &std::free);
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

ssize_t SystemCalls::readlink(const char* path, char* buffer, std::size_t size) {
  return ::readlink(path, buffer, size);
}
ssize_t SystemCalls::getrandom(void* buffer, std::size_t count, unsigned flags) {
  return ::getrandom(buffer, count, flags);
}

double SystemCalls::monotonicNow() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void SystemCalls::sleepMicroseconds(std::uint32_t microseconds) {
  // Splits into whole seconds and nanoseconds: 1500000 becomes 1 s and 500000000 ns, keeping
  // tv_nsec below one second.
  timespec wait{static_cast<time_t>(microseconds / 1000000),
                static_cast<long>(microseconds % 1000000) * 1000};
  // An interrupted nanosleep writes the time left into wait, so the next round sleeps only the
  // remainder.
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

pid_t SystemCalls::getpid() { return ::getpid(); }
uid_t SystemCalls::geteuid() { return ::geteuid(); }
Uuid SystemCalls::temporaryFileUuid() { return Uuid::random(); }

int UniqueDescriptor::reset() {
  if (descriptor_ < 0) return 0;
  // The member is set to -1 before closing, so a later reset or the destructor cannot close a
  // number the system has since reused, even if close fails.
  const int descriptor = release();
  return SystemCalls::current().close(descriptor);
}

}  // namespace vidoduro
