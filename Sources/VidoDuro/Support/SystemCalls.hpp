#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The operating system as the settings storage and the diagnostics journal see it: every system
// call they make goes through one of these members, so that tests can put a fault form in its
// place (see FaultInjectingSystemCalls) and observe or break any single step.
//
// Each member has the POSIX call's contract: the same arguments, the same result, and errno set on
// failure. Nothing retries on EINTR; callers do. The base class passes every call straight to the
// kernel; subclasses override what they change and call the base for the rest.
//
// Thread-safety: the standard form is stateless. `current()` may be read from any thread; `install`
// is meant for tests, which swap the seam while no storage call is in flight.
class SystemCalls {
 public:
  virtual ~SystemCalls() = default;

  virtual int open(const char* path, int flags, mode_t mode = 0);
  virtual int openat(int folder, const char* path, int flags, mode_t mode = 0);
  virtual int close(int descriptor);
  virtual ssize_t read(int descriptor, void* buffer, std::size_t count);
  virtual ssize_t write(int descriptor, const void* buffer, std::size_t count);
  virtual int fstat(int descriptor, struct stat* status);
  virtual int stat(const char* path, struct stat* status);
  virtual int lstat(const char* path, struct stat* status);
  virtual int fstatat(int folder, const char* path, struct stat* status, int flags);
  virtual int flock(int descriptor, int operation);
  virtual int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  virtual int renameat(int fromFolder, const char* from, int toFolder, const char* to);
  // Moves `from` to `to` only if `to` does not exist (EEXIST otherwise): renameat2 with
  // RENAME_NOREPLACE, or, where the file system refuses that flag, an exclusive link followed by an
  // unlink of the old name. Not a single member of the fault form's table apart from its parts:
  // the fallback's linkat and unlinkat go through the seam too.
  virtual int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to);
  virtual int unlinkat(int folder, const char* path, int flags);
  virtual int mkdirat(int folder, const char* path, mode_t mode);
  virtual int fsync(int descriptor);
  virtual int fchmod(int descriptor, mode_t mode);
  virtual int ftruncate(int descriptor, off_t length);
  // realpath(3) into a string; nothing (errno set) on failure.
  virtual std::optional<std::string> realpath(const char* path);
  virtual ssize_t readlink(const char* path, char* buffer, std::size_t size);
  virtual ssize_t getrandom(void* buffer, std::size_t count, unsigned flags);
  // CLOCK_MONOTONIC in seconds.
  virtual double monotonicNow();
  virtual void sleepMicroseconds(std::uint32_t microseconds);
  virtual pid_t getpid();
  virtual uid_t geteuid();
  // The UUID that names the next temporary file: a fresh random one.
  virtual Uuid temporaryFileUuid();

  // The pass-through form.
  static SystemCalls& standard();
  // The form in use: standard() unless a test installed another.
  static SystemCalls& current() {
    SystemCalls* calls = installed_.load(std::memory_order_acquire);
    return calls != nullptr ? *calls : standard();
  }
  // Puts `calls` in place (nullptr restores the standard form) and returns the previous one. The
  // caller keeps `calls` alive while it is installed.
  static SystemCalls* install(SystemCalls* calls);

 private:
  static constinit std::atomic<SystemCalls*> installed_;  // nullptr: the standard form
};

// Installs a seam for the lifetime of a scope and puts back the previous one.
class ScopedSystemCalls {
 public:
  explicit ScopedSystemCalls(SystemCalls& calls) : previous_(SystemCalls::install(&calls)) {}
  ~ScopedSystemCalls() { SystemCalls::install(previous_); }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls* previous_;
};

// A descriptor closed through the current seam when the owner goes out of scope.
class UniqueDescriptor {
 public:
  UniqueDescriptor() = default;
  explicit UniqueDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~UniqueDescriptor() { reset(); }
  UniqueDescriptor(UniqueDescriptor&& other) noexcept : descriptor_(other.release()) {}
  UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept {
    if (this != &other) {
      reset();
      descriptor_ = other.release();
    }
    return *this;
  }
  UniqueDescriptor(const UniqueDescriptor&) = delete;
  UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;

  int get() const { return descriptor_; }
  explicit operator bool() const { return descriptor_ >= 0; }
  int release() {
    const int out = descriptor_;
    descriptor_ = -1;
    return out;
  }
  // Closes now and returns close's result (0 when nothing was open); errno is kept otherwise.
  int reset();

 private:
  int descriptor_ = -1;
};

}  // namespace vidoduro
