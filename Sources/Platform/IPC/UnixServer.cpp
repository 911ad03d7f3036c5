#include "Platform/IPC/UnixServer.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace platform::ipc {

namespace {

std::string errorText(int error) { return std::strerror(error); }

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    throw ListenError("the socket path is empty or too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

std::string parentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// True when a server answers at the path now.
bool someoneListens(const sockaddr_un& address) {
  UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!probe) return false;
  return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

}  // namespace

void ensurePrivateFolder(const std::string& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT)
      throw ListenError("cannot inspect the socket folder " + folder + ": " + errorText(errno));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
      throw ListenError("cannot make the socket folder " + folder + ": " + errorText(errno));
    if (::lstat(folder.c_str(), &info) != 0)
      throw ListenError("cannot inspect the socket folder " + folder + ": " + errorText(errno));
  }
  if (S_ISLNK(info.st_mode)) throw ListenError("the socket folder is a link: " + folder);
  if (!S_ISDIR(info.st_mode)) throw ListenError("the socket folder is not a folder: " + folder);
  if (info.st_uid != ::geteuid())
    throw ListenError("the socket folder belongs to uid " + std::to_string(info.st_uid) + ": " +
                      folder);
  // Whoever else may look into the folder could reach the socket; whoever may write it could put
  // another in its place.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(info.st_mode & 07777));
    throw ListenError(std::string("the socket folder has mode ") + mode +
                      ", open to other users: " + folder);
  }
}

// ---- Connection

Connection::Connection(UniqueFd fd, PeerProcess peer, std::size_t maxPayload,
                       std::chrono::nanoseconds frameDeadline)
    : fd_(std::move(fd)),
      peer_(std::move(peer)),
      maxPayload_(maxPayload),
      frameDeadline_(frameDeadline) {}

std::optional<bool> Connection::peerHoldsSocketAlone() const {
  return peer_.holdsSocketAlone(fd_.get());
}

bool Connection::send(const Frame& frame) {
  if (!open_.load()) return false;
  const std::string bytes = vidoduro::HelperWire::encodeFrame(frame);
  std::lock_guard lock(writeMutex_);
  if (!open_.load()) return false;
  if (writeAll(fd_.get(), bytes)) return true;
  close();
  return false;
}

void Connection::close() {
  open_.store(false);
  // Wakes the connection's reader; the descriptor itself is closed when the connection goes.
  ::shutdown(fd_.get(), SHUT_RDWR);
}

void Connection::serve(ConnectionHandlers handlers) {
  Frame frame;
  FrameStream frames(maxPayload_, frameDeadline_);
  while (open_.load()) {
    const auto status = frames.read(fd_.get(), frame);
    if (status != ReadStatus::frame) break;
    if (handlers.received) handlers.received(std::move(frame));
    frame = Frame{};
  }
  close();
  if (handlers.closed) handlers.closed();
}

// ---- UnixServer

std::unique_ptr<UnixServer> UnixServer::listen(Options options, Accept accept) {
  const sockaddr_un address = addressOf(options.path);
  ensurePrivateFolder(parentOf(options.path));
  struct stat existing {};
  if (::lstat(options.path.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode))
      throw ListenError("something other than a socket is at " + options.path);
    if (someoneListens(address))
      throw ListenError("another server already answers at " + options.path);
    ::unlink(options.path.c_str());
  }
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) throw ListenError("cannot make a socket: " + errorText(errno));
  // The folder is private already; the socket itself is for its owner alone as well, from the
  // moment it exists: the kernel gives the bound file the socket's own mode (less the umask).
  if (::fchmod(listener.get(), 0600) != 0)
    throw ListenError("cannot set the socket's mode: " + errorText(errno));
  // The socket is bound under a private temporary name and renamed into place once it listens,
  // so a client never finds the name before the server accepts on it (connecting in between would
  // be refused). A folder path too long for the temporary name binds in place, as before.
  static std::atomic<unsigned> serversMade{0};
  const std::string staging = parentOf(options.path) + "/.listening-" + std::to_string(::getpid()) +
                              "-" + std::to_string(serversMade.fetch_add(1));
  const bool staged = staging.size() < sizeof(address.sun_path);
  const std::string& boundPath = staged ? staging : options.path;
  if (staged) ::unlink(staging.c_str());  // a leftover of a process that had this pid
  const sockaddr_un boundAddress = addressOf(boundPath);
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&boundAddress),
             sizeof(boundAddress)) != 0)
    throw ListenError("cannot bind " + options.path + ": " + errorText(errno));
  struct stat bound {};
  if (::lstat(boundPath.c_str(), &bound) != 0 || (bound.st_mode & 077) != 0 ||
      ::listen(listener.get(), 128) != 0 ||
      (staged && ::rename(staging.c_str(), options.path.c_str()) != 0)) {
    const int error = errno;
    ::unlink(boundPath.c_str());
    throw ListenError("cannot listen at " + options.path + ": " + errorText(error));
  }
  return std::unique_ptr<UnixServer>(
      new UnixServer(std::move(options), std::move(accept), std::move(listener)));
}

UnixServer::UnixServer(Options options, Accept accept, UniqueFd listener)
    : options_(std::move(options)), accept_(std::move(accept)), listener_(std::move(listener)) {
  acceptor_ = std::thread([this] { acceptLoop(); });
}

UnixServer::~UnixServer() { stop(); }

std::size_t UnixServer::openConnections() const {
  std::lock_guard lock(state_->mutex);
  return state_->serving;
}

void UnixServer::note(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << "\n";
  }
}

void UnixServer::acceptLoop() {
  const double timeout = std::max(0.0, options_.sendTimeout);
  timeval sendTimeout{};
  sendTimeout.tv_sec = static_cast<time_t>(timeout);
  sendTimeout.tv_usec = static_cast<suseconds_t>((timeout - std::floor(timeout)) * 1e6);
  const auto frameDeadline = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::duration<double>(std::max(0.0, options_.frameDeadline)));
  for (;;) {
    UniqueFd fd(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (stopped_.load()) return;
    if (!fd) {
      if (errno == EINTR || errno == ECONNABORTED || errno == EMFILE || errno == ENFILE ||
          errno == ENOBUFS || errno == ENOMEM) {
        if (errno == EMFILE || errno == ENFILE)
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      return;
    }
    {
      std::lock_guard lock(state_->mutex);
      if (state_->serving >= options_.maxConnections) {
        // Closed at once: descriptors and threads stay for the connections already open.
        note("refused a connection: " + std::to_string(state_->serving) +
             " connections are open already");
        continue;
      }
    }
    auto peer = PeerProcess::ofSocket(fd.get());
    if (!peer) continue;  // no credentials: refused
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
    auto connection = std::make_shared<Connection>(std::move(fd), std::move(*peer),
                                                   options_.maxPayload, frameDeadline);
    {
      std::lock_guard lock(state_->mutex);
      if (stopped_.load()) connection->close();
      auto& list = state_->connections;
      list.erase(
          std::remove_if(list.begin(), list.end(), [](const auto& weak) { return weak.expired(); }),
          list.end());
      list.push_back(connection);
      ++state_->serving;
    }
    // The check runs here, on the connection's thread: nothing is read before it ends.
    std::thread([connection, state = state_, accept = accept_]() mutable {
      std::optional<ConnectionHandlers> handlers;
      try {
        handlers = accept ? accept(connection) : std::nullopt;
      } catch (...) {
        handlers.reset();
      }
      if (handlers) {
        connection->serve(std::move(*handlers));
        handlers.reset();
      } else {
        connection->close();  // refused
      }
      // Nothing of the connection or of the server's accept step outlives the count: stop()
      // returns once it is zero.
      connection.reset();
      accept = nullptr;
      std::lock_guard lock(state->mutex);
      --state->serving;
      state->idle.notify_all();
    }).detach();
  }
}

void UnixServer::stop() {
  if (stopped_.exchange(true)) return;
  // Shutting the listening socket down wakes a blocked accept().
  ::shutdown(listener_.get(), SHUT_RDWR);
  if (acceptor_.joinable()) acceptor_.join();
  std::unique_lock lock(state_->mutex);
  for (const auto& weak : state_->connections)
    if (auto connection = weak.lock()) connection->close();
  state_->idle.wait(lock, [&] { return state_->serving == 0; });
  lock.unlock();
  ::unlink(options_.path.c_str());
}

}  // namespace platform::ipc
