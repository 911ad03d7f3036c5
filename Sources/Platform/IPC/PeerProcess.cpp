#include "Platform/IPC/PeerProcess.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include "VidoDuro/Support/Sha256.hpp"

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

PeerProcess::FileStamp stampOf(const struct stat& info) {
  auto nanoseconds = [](const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(time.tv_nsec);
  };
  return PeerProcess::FileStamp{info.st_dev, info.st_ino, static_cast<std::uint64_t>(info.st_size),
                                nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

// Digests of programs already read, by their stamp. A trusted client is hashed once however often
// it connects; the table is small because few programs ever connect.
class DigestCache {
 public:
  std::optional<Digest> find(const PeerProcess::FileStamp& stamp) {
    std::lock_guard lock(mutex_);
    const auto found = table_.find(stamp);
    if (found == table_.end()) return std::nullopt;
    return found->second;
  }
  void store(const PeerProcess::FileStamp& stamp, const Digest& digest) {
    std::lock_guard lock(mutex_);
    if (table_.size() >= capacity) table_.clear();
    table_[stamp] = digest;
  }
  static DigestCache& shared() {
    static DigestCache cache;
    return cache;
  }

 private:
  static constexpr std::size_t capacity = 64;
  std::mutex mutex_;
  std::map<PeerProcess::FileStamp, Digest> table_;
};

// The inode of the socket at the other end of the connected Unix socket `socketFd`, as sock_diag
// tells it; nothing when the kernel does not answer.
std::optional<ino_t> peerSocketInode(int socketFd) {
  struct stat own {};
  if (::fstat(socketFd, &own) != 0 || !S_ISSOCK(own.st_mode)) return std::nullopt;
  UniqueFd diag(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (!diag) return std::nullopt;
  struct {
    nlmsghdr header;
    unix_diag_req request;
  } message{};
  message.header.nlmsg_len = sizeof(message);
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = AF_UNIX;
  message.request.udiag_states = ~0u;
  message.request.udiag_ino = static_cast<std::uint32_t>(own.st_ino);
  message.request.udiag_show = UDIAG_SHOW_PEER;
  message.request.udiag_cookie[0] = message.request.udiag_cookie[1] = ~0u;  // no cookie
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.get(), &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
               sizeof(kernel)) < 0)
    return std::nullopt;
  alignas(nlmsghdr) char buffer[8192];
  timeval wait{2, 0};
  ::setsockopt(diag.get(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  const ssize_t got = ::recv(diag.get(), buffer, sizeof(buffer), 0);
  if (got <= 0) return std::nullopt;
  const auto size = static_cast<std::size_t>(got);
  for (std::size_t offset = 0; offset + sizeof(nlmsghdr) <= size;) {
    const auto* header = reinterpret_cast<const nlmsghdr*>(buffer + offset);
    if (header->nlmsg_len < sizeof(nlmsghdr) || header->nlmsg_len > size - offset)
      return std::nullopt;
    offset += NLMSG_ALIGN(header->nlmsg_len);
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;  // an error or the end
    if (header->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg))) return std::nullopt;
    const auto* reply = static_cast<const unix_diag_msg*>(NLMSG_DATA(header));
    if (reply->udiag_ino != own.st_ino) continue;
    int left = static_cast<int>(header->nlmsg_len - NLMSG_LENGTH(sizeof(*reply)));
    for (auto* attribute = reinterpret_cast<const rtattr*>(reply + 1); RTA_OK(attribute, left);
         attribute = RTA_NEXT(attribute, left)) {
      if (attribute->rta_type == UNIX_DIAG_PEER &&
          RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t)) {
        std::uint32_t peer = 0;
        std::memcpy(&peer, RTA_DATA(attribute), sizeof(peer));
        return static_cast<ino_t>(peer);
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

// True when process `pid` has a descriptor open on the socket with that inode. Unreadable tables
// (another user's process, one that ended) answer false.
bool holdsSocket(Pid pid, const std::string& link) {
  const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return false;
  bool found = false;
  char target[64];
  while (const dirent* entry = ::readdir(entries)) {
    if (entry->d_name[0] == '.') continue;
    const ssize_t size = ::readlinkat(::dirfd(entries), entry->d_name, target, sizeof(target));
    if (size > 0 && static_cast<std::size_t>(size) == link.size() &&
        link.compare(0, link.size(), target, size) == 0) {
      found = true;
      break;
    }
  }
  ::closedir(entries);
  return found;
}

}  // namespace

std::string hexText(const Digest& digest) { return vidoduro::Sha256::hex(digest); }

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
  vidoduro::Sha256 sha;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    sha.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
  }
  return sha.finish();
}

std::optional<Digest> sha256OfPath(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  return sha256OfFile(fd.get());
}

std::optional<PeerProcess> PeerProcess::ofSocket(int socketFd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials) || credentials.pid <= 0)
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
    peer.openProcessFolder();
    return peer;
  }
  // An older kernel: pin by id, a moment later than the connect.
  if (peer.pinByPid()) peer.openProcessFolder();
  return peer;
}

std::optional<PeerProcess> PeerProcess::ofPid(Pid pid) {
  if (pid <= 0) return std::nullopt;
  PeerProcess peer;
  peer.pid_ = pid;
  if (!peer.pinByPid()) return std::nullopt;
  peer.openProcessFolder();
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

void PeerProcess::openProcessFolder() {
  auto folder = std::make_shared<UniqueFd>(
      ::open(("/proc/" + std::to_string(pid_)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (*folder && isAlive()) processFolder_ = std::move(folder);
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
  struct stat before {};
  if (::fstat(exe.get(), &before) != 0 || !S_ISREG(before.st_mode)) return std::nullopt;
  if (static_cast<std::uint64_t>(before.st_size) > maxExecutableBytes) return std::nullopt;
  const FileStamp stamp = stampOf(before);
  auto& cache = DigestCache::shared();
  if (auto known = cache.find(stamp)) return known;
  auto digest = sha256OfFile(exe.get());
  // A file changed while it was read has no one digest; it is not remembered.
  struct stat after {};
  if (!digest || ::fstat(exe.get(), &after) != 0 || stampOf(after) != stamp) return std::nullopt;
  cache.store(stamp, *digest);
  return digest;
}

std::optional<PeerProcess::FileStamp> PeerProcess::executableStamp() const {
  struct stat info {};
  if (processFolder_) {
    // One lookup: the folder answers for the pinned process alone, and fails once it has ended.
    if (::fstatat(processFolder_->get(), "exe", &info, 0) != 0) return std::nullopt;
    return stampOf(info);
  }
  if (!isAlive()) return std::nullopt;
  if (::stat(("/proc/" + std::to_string(pid_) + "/exe").c_str(), &info) != 0 || !isAlive())
    return std::nullopt;
  return stampOf(info);
}

std::optional<bool> PeerProcess::holdsSocketAlone(int socketFd) const {
  const auto inode = peerSocketInode(socketFd);
  if (!inode) return std::nullopt;
  const std::string link = "socket:[" + std::to_string(*inode) + "]";
  DIR* processes = ::opendir("/proc");
  if (!processes) return std::nullopt;
  bool alone = true;
  while (const dirent* entry = ::readdir(processes)) {
    char* end = nullptr;
    const long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == pid_) continue;
    // Only the peer's user's processes can be read, and only they could hold its socket unnoticed.
    struct stat owner {};
    if (::fstatat(::dirfd(processes), entry->d_name, &owner, 0) != 0 || owner.st_uid != uid_)
      continue;
    if (holdsSocket(static_cast<Pid>(pid), link)) {
      alone = false;
      break;
    }
  }
  ::closedir(processes);
  return alone;
}

}  // namespace platform::ipc
