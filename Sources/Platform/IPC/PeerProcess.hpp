#pragma once

#include <sys/types.h>

#include <array>
#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/IPC/UniqueFd.hpp"
#include "Platform/ProcessId.hpp"

namespace platform::ipc {

// A SHA-256 digest.
using Digest = std::array<std::uint8_t, 32>;

// Lower-case hexadecimal text of a digest, and back (nothing unless exactly 64 hex digits).
std::string hexText(const Digest& digest);
std::optional<Digest> digestFromHex(std::string_view text);

// SHA-256 of everything readable from `fd` (read from its current offset), or of the file at
// `path`; nothing when reading fails.
std::optional<Digest> sha256OfFile(int fd);
std::optional<Digest> sha256OfPath(const std::string& path);

// The process at the other end of a connected Unix socket, as the kernel reports it, pinned so
// that a recycled process id cannot stand in for it.
//
// Pinning uses a pidfd: SO_PEERPIDFD when the kernel offers it (the process that connected,
// without any race), else pidfd_open of the reported id; without pidfds the process's start time
// is remembered instead. Facts about the process (its executable) are trusted only when the pin
// still holds after they were read.
//
// What this tells is the file a process was started from, not the code running in it: a process
// of the same user can load other code into a trusted program (a preload library, ptrace) or be
// handed its socket. The user is the boundary; the executable is a same-user stand-in for a code
// signature, which keeps the user's other programs from using a service by accident.
class PeerProcess {
 public:
  // Credentials of the socket's peer; nothing when the kernel gives none.
  static std::optional<PeerProcess> ofSocket(int socketFd);
  // The running process with that id (pinned now); nothing when there is none.
  static std::optional<PeerProcess> ofPid(Pid pid);

  uid_t uid() const { return uid_; }
  gid_t gid() const { return gid_; }
  Pid pid() const { return pid_; }
  // How the process is pinned.
  enum class Pin { peerPidfd, pidfdOpen, startTime, none };
  Pin pin() const { return pin_; }

  // True while the pinned process has not exited (an unpinned one never counts as alive).
  bool isAlive() const;
  // Programs larger than this are refused unread: hashing one would hold its check for seconds.
  static constexpr std::uint64_t maxExecutableBytes = 256ull * 1024 * 1024;

  // SHA-256 of the executable the pinned process runs, read through /proc/<pid>/exe. Nothing when
  // it cannot be read, is larger than maxExecutableBytes, or the process ended before the read
  // finished (then the id may already name another process). Digests are remembered by the
  // file's stamp, so a program is hashed once while it stays the same file with the same
  // contents; safe from any thread.
  std::optional<Digest> executableDigest() const;

  // Which file the pinned process runs now, and that file's size and times: a change means the
  // process replaced its program or the file was rewritten. Nothing when it cannot be told or the
  // process ended. One lookup of the executable: cheap enough for every message.
  struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;   // nanoseconds since the epoch
    bool operator==(const FileStamp&) const = default;
    auto operator<=>(const FileStamp&) const = default;
  };
  std::optional<FileStamp> executableStamp() const;

  // Whether the other end of the connected socket `socketFd` is open in the pinned process and in
  // no other process of its user (found through sock_diag and the processes' descriptor tables).
  // This catches a connection handed to a child that runs something else after a trusted program
  // connected, or a descriptor passed on; it cannot catch code loaded into the trusted process
  // itself, nor a descriptor in a process whose table may not be read. Nothing when the kernel
  // does not tell the peer's socket.
  std::optional<bool> holdsSocketAlone(int socketFd) const;

 private:
  PeerProcess() = default;
  bool pinByPid();

  uid_t uid_ = static_cast<uid_t>(-1);
  gid_t gid_ = static_cast<gid_t>(-1);
  Pid pid_ = 0;
  Pin pin_ = Pin::none;
  // Opens /proc/<pid> and keeps it if the pin still holds afterwards: lookups through it then
  // reach the pinned process or fail, never a later process given the same id.
  void openProcessFolder();

  std::shared_ptr<UniqueFd> pidfd_;
  std::shared_ptr<UniqueFd> processFolder_;
  std::uint64_t startTime_ = 0;
};

}  // namespace platform::ipc
