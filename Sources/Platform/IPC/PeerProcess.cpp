#include "Platform/IPC/PeerProcess.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include <openssl/evp.h>

// Debian 12's headers predate these; the running kernel may still offer them.
#ifndef SO_PEERPIDFD
#define SO_PEERPIDFD 77
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

namespace platform::ipc {

namespace {

// Field 22 of /proc/<pid>/stat, the start time in clock ticks since boot; 0 when unreadable.
std::uint64_t startTimeOf(Pid pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name (field 2) is in parentheses and may hold spaces: count from the last ')'.
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  for (int index = 3; fields >> field; ++index) {
    if (index == 22) {
      try {
        return std::stoull(field);
      } catch (...) {
        return 0;
      }
    }
  }
  return 0;
}

}  // namespace

std::string hexText(const Digest& digest) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (auto byte : digest) {
    out.push_back(digits[byte >> 4]);
    out.push_back(digits[byte & 0xF]);
  }
  return out;
}

std::optional<Digest> digestFromHex(std::string_view text) {
  if (text.size() != 64) return std::nullopt;
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  Digest out{};
  for (std::size_t i = 0; i < 32; ++i) {
    const int high = value(text[2 * i]), low = value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return out;
}

std::optional<Digest> sha256OfFile(int fd) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
  std::vector<unsigned char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (EVP_DigestUpdate(context.get(), buffer.data(), static_cast<std::size_t>(n)) != 1) return std::nullopt;
  }
  Digest out{};
  unsigned int size = 0;
  if (EVP_DigestFinal_ex(context.get(), out.data(), &size) != 1 || size != out.size()) return std::nullopt;
  return out;
}

std::optional<Digest> sha256OfPath(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return sha256OfFile(fd.get());
}

std::optional<PeerProcess> PeerProcess::ofSocket(int socketFd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof(credentials) ||
      credentials.pid <= 0)
    return std::nullopt;
  PeerProcess peer;
  peer.uid_ = credentials.uid;
  peer.gid_ = credentials.gid;
  peer.pid_ = credentials.pid;
  int pidfd = -1;
  socklen_t pidfdSize = sizeof(pidfd);
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERPIDFD, &pidfd, &pidfdSize) == 0 && pidfd >= 0) {
    peer.pidfd_ = std::make_shared<UniqueFd>(pidfd);
    peer.pin_ = Pin::peerPidfd;
    return peer;
  }
  // An older kernel: pin by id, a moment later than the connect.
  peer.pinByPid();
  return peer;
}

std::optional<PeerProcess> PeerProcess::ofPid(Pid pid) {
  if (pid <= 0) return std::nullopt;
  PeerProcess peer;
  peer.pid_ = pid;
  if (!peer.pinByPid()) return std::nullopt;
  // The owner as the process's folder shows it.
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("Uid:", 0) == 0) {
      std::istringstream(line.substr(4)) >> peer.uid_;
    } else if (line.rfind("Gid:", 0) == 0) {
      std::istringstream(line.substr(4)) >> peer.gid_;
    }
  }
  if (!peer.isAlive()) return std::nullopt;
  return peer;
}

bool PeerProcess::pinByPid() {
  const long fd = ::syscall(SYS_pidfd_open, pid_, 0);
  if (fd >= 0) {
    pidfd_ = std::make_shared<UniqueFd>(static_cast<int>(fd));
    pin_ = Pin::pidfdOpen;
    return true;
  }
  if (errno == ESRCH) return false;
  startTime_ = startTimeOf(pid_);
  if (startTime_ == 0) return false;
  pin_ = Pin::startTime;
  return true;
}

bool PeerProcess::isAlive() const {
  switch (pin_) {
    case Pin::peerPidfd:
    case Pin::pidfdOpen: {
      // A pidfd turns readable when its process exits.
      pollfd entry{pidfd_->get(), POLLIN, 0};
      const int ready = ::poll(&entry, 1, 0);
      return ready == 0;
    }
    case Pin::startTime:
      return startTimeOf(pid_) == startTime_;
    case Pin::none:
      return false;
  }
  return false;
}

std::optional<Digest> PeerProcess::executableDigest() const {
  if (!isAlive()) return std::nullopt;
  UniqueFd exe(::open(("/proc/" + std::to_string(pid_) + "/exe").c_str(), O_RDONLY | O_CLOEXEC));
  // The file opened belongs to the pinned process only if that process still runs now.
  if (!exe || !isAlive()) return std::nullopt;
  return sha256OfFile(exe.get());
}

std::optional<PeerProcess::FileStamp> PeerProcess::executableStamp() const {
  if (!isAlive()) return std::nullopt;
  struct stat info {};
  if (::stat(("/proc/" + std::to_string(pid_) + "/exe").c_str(), &info) != 0 || !isAlive()) return std::nullopt;
  return FileStamp{info.st_dev, info.st_ino};
}

}  // namespace platform::ipc
