/*
 * Finds the helper's socket, connects to it and wraps the connection as a transport that can be
 * waited on and woken. The path's length, the folder and the answering process's uid are checked
 * in that order, and the transport is built only after all three pass. Reads go through a frame
 * buffer while waiting polls the raw socket, so hasBuffered must be consulted before a wait: a
 * frame already buffered does not make the socket readable.
 */
#include "Platform/IPC/HelperSocket.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace platform::ipc {

using vidoduro::HelperConnectionError;

std::string socketFolder() {
  // A variable that is set but empty counts as unset, so the next choice applies.
  if (const char* moved = std::getenv(std::string(socketFolderVariable).c_str()); moved && *moved)
    return moved;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  return "/tmp/quaymate-" + std::to_string(::geteuid());
}

std::string socketPath() {
  return socketFolder() + "/" + vidoduro::HelperProtocol::machServiceName(teamID);
}

// ---- SocketTransport

SocketTransport::SocketTransport(UniqueFd socket, UniqueFd wake, std::size_t maxPayload)
    : socket_(std::move(socket)), wake_(std::move(wake)), frames_(maxPayload) {}

ReadStatus SocketTransport::read(Frame& out, Reader reader) {
  return frames_.read(socket_.get(), out,
                      reader == Reader::caller ? callerSpin : std::chrono::microseconds{});
}

SocketTransport::Wait SocketTransport::waitReadable() {
  pollfd ready[2] = {{socket_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
  const int count = ::poll(ready, 2, -1);
  if (count < 0) return errno == EINTR ? Wait::woken : Wait::failed;
  // The wake is tested first; if data came too, it stays in the socket and the next wait can
  // report it.
  if (ready[1].revents & POLLIN) {
    std::uint64_t drained = 0;
    // Reading resets the event counter to zero, so three wakes before one wait end as a single
    // woken.
    [[maybe_unused]] const auto got = ::read(wake_.get(), &drained, sizeof(drained));
    return Wait::woken;
  }
  // A hang-up or error also counts as readable, leaving the following read to report it.
  return ready[0].revents != 0 ? Wait::readable : Wait::woken;
}

void SocketTransport::wake() {
  const std::uint64_t one = 1;
  // The counter keeps the signal, so a wake sent before the wait begins still ends it.
  [[maybe_unused]] const auto written = ::write(wake_.get(), &one, sizeof(one));
}

bool SocketTransport::write(std::string_view bytes) { return writeAll(socket_.get(), bytes); }

// Ends both directions without closing the descriptor, so a blocked read returns while the
// descriptor number cannot yet be reused.
void SocketTransport::shutdown() { ::shutdown(socket_.get(), SHUT_RDWR); }

// ---- connecting

std::optional<uid_t> socketPeerUid(int socketFd) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  if (::getsockopt(socketFd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
      size != sizeof(credentials))
    return std::nullopt;
  return credentials.uid;
}

namespace {

std::string folderOf(const std::string& path) {
  // For example, "/run/app/s" gives "/run/app", "s" gives "." and "/s" gives "/".
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Another user who could make or replace entries in the folder could answer as the helper.
void requirePrivateFolder(const std::string& folder) {
  struct stat info {};
  // lstat looks at the entry itself; stat would follow a link and hide it from the next test.
  if (::lstat(folder.c_str(), &info) != 0)
    throw HelperConnectionError(fmt::format("cannot inspect the helper's socket folder {}: {}",
                                            folder, std::strerror(errno)));
  if (S_ISLNK(info.st_mode))
    throw HelperConnectionError(fmt::format("the helper's socket folder {} is a link", folder));
  if (!S_ISDIR(info.st_mode))
    throw HelperConnectionError(
        fmt::format("the helper's socket folder {} is not a folder", folder));
  if (info.st_uid != ::geteuid())
    throw HelperConnectionError(
        fmt::format("the helper's socket folder {} belongs to uid {}, not to uid {}", folder,
                    info.st_uid, ::geteuid()));
  // Any bit for group or others refuses the folder: 0750 & 077 is 050, while 0700 leaves 0.
  if ((info.st_mode & 077) != 0)
    throw HelperConnectionError(
        fmt::format("the helper's socket folder {} has mode {:04o}; only its owner may use it",
                    folder, info.st_mode & 07777));
}

}  // namespace

std::shared_ptr<vidoduro::HelperClientConnection> connectToHelper(const std::string& path,
                                                                  const ConnectOptions& options) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating null needs room too: with the 108 bytes Linux gives sun_path, the longest path
  // has 107.
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    throw HelperConnectionError("the helper's socket path is empty or too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  requirePrivateFolder(folderOf(path));
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd)
    throw HelperConnectionError(std::string("cannot make a socket: ") + std::strerror(errno));
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
    throw HelperConnectionError("cannot connect to the helper at " + path + ": " +
                                std::strerror(errno));
  // An empty peerUid function counts as an unknown peer, which is refused.
  const auto uid = options.peerUid ? options.peerUid(fd.get()) : std::nullopt;
  if (!uid) throw HelperConnectionError("cannot tell who answers at " + path);
  if (*uid != ::geteuid())
    throw HelperConnectionError(fmt::format(
        "the process answering at {} runs as uid {}, not as uid {}", path, *uid, ::geteuid()));
  // Non-blocking, so draining the counter in waitReadable cannot stall.
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake)
    throw HelperConnectionError(std::string("cannot make an event descriptor: ") +
                                std::strerror(errno));
  return vidoduro::HelperClientConnection::make(std::make_unique<SocketTransport>(
      std::move(fd), std::move(wake), vidoduro::HelperWire::maxPayloadToClient));
}

}  // namespace platform::ipc
