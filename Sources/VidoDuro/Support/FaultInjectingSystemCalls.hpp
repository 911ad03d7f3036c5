#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {

// The system calls a fault can be aimed at, one per member of SystemCalls that reaches the kernel.
enum class SystemCall {
  open,
  openat,
  close,
  read,
  write,
  fstat,
  stat,
  lstat,
  fstatat,
  flock,
  linkat,
  renameat,
  renameNoReplace,
  unlinkat,
  mkdirat,
  fsync,
  fchmod,
  realpath,
  readlink,
  getrandom,
  ftruncate,
};
inline constexpr std::size_t systemCallCount = 21;

// A seam for tests: passes every call to the standard form, counts the calls of each kind and the
// descriptors still open, and applies faults. A fault names a call kind and which matching call it
// hits (the first is 1; 0 hits every one), optionally only calls whose path contains a text, and
// what happens there:
// - fail: the call is not made; it returns -1 (or nothing) with the chosen errno;
// - shortWrite: a write passes at most `maxBytes` bytes on (other calls are not affected);
// - callback: `run` is called just before the real call, typically to change the file system;
// - kill: the process ends with SIGKILL just before the call.
// Faults and counts are guarded by one mutex, so several threads may call through it; a callback
// runs outside that mutex and may itself make calls through the seam.
class FaultInjectingSystemCalls : public SystemCalls {
 public:
  struct Fault {
    enum class Action { fail, shortWrite, callback, kill };
    SystemCall call;
    int nth = 0;
    Action action = Action::fail;
    int error = 0;
    std::size_t maxBytes = 0;
    std::function<void()> run;
    std::string pathContains;  // empty: any call; else only calls with a path holding this text

    static Fault failing(SystemCall call, int error, int nth = 0);
    static Fault shortWrites(std::size_t maxBytes, int nth = 0);
    static Fault before(SystemCall call, int nth, std::function<void()> run);
    static Fault killing(SystemCall call, int nth);
    Fault onPath(std::string text) &&;
  };

  void add(Fault fault);
  void clearFaults();
  // How many calls of a kind were made (faulted ones included) since construction or resetCounts.
  int count(SystemCall call) const;
  void resetCounts();
  // Descriptors opened through open or openat and not yet closed through close.
  std::set<int> openDescriptors() const;
  // The UUID of the next temporary file; later ones are random again.
  void fixNextUuid(Uuid uuid);

  int open(const char* path, int flags, mode_t mode = 0) override;
  int openat(int folder, const char* path, int flags, mode_t mode = 0) override;
  int close(int descriptor) override;
  ssize_t read(int descriptor, void* buffer, std::size_t count) override;
  ssize_t write(int descriptor, const void* buffer, std::size_t count) override;
  int fstat(int descriptor, struct stat* status) override;
  int stat(const char* path, struct stat* status) override;
  int lstat(const char* path, struct stat* status) override;
  int fstatat(int folder, const char* path, struct stat* status, int flags) override;
  int flock(int descriptor, int operation) override;
  int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) override;
  int renameat(int fromFolder, const char* from, int toFolder, const char* to) override;
  int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) override;
  int unlinkat(int folder, const char* path, int flags) override;
  int mkdirat(int folder, const char* path, mode_t mode) override;
  int fsync(int descriptor) override;
  int fchmod(int descriptor, mode_t mode) override;
  int ftruncate(int descriptor, off_t length) override;
  std::optional<std::string> realpath(const char* path) override;
  ssize_t readlink(const char* path, char* buffer, std::size_t size) override;
  ssize_t getrandom(void* buffer, std::size_t count, unsigned flags) override;
  Uuid temporaryFileUuid() override;

 private:
  struct Decision {
    bool fail = false;
    int error = 0;
    std::optional<std::size_t> maxBytes;
  };
  // Counts the call, applies callbacks and kills, and says whether and how the call is faulted.
  Decision enter(SystemCall call, std::string_view path = {}, std::string_view otherPath = {});

  struct Armed {
    Fault fault;
    int seen = 0;
  };
  mutable std::mutex mutex_;
  std::vector<Armed> faults_;
  std::array<int, systemCallCount> counts_{};
  std::set<int> open_;
  std::optional<Uuid> nextUuid_;
};

}  // namespace vidoduro
