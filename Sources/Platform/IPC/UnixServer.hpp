#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/IPC/FrameStream.hpp"
#include "Platform/IPC/PeerProcess.hpp"
#include "Platform/IPC/UniqueFd.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace platform::ipc {

// The server could not listen at its path.
struct ListenError : vidoduro::Error {
  using Error::Error;
};

// What serves one accepted connection. `received` runs on the connection's own thread, one frame
// at a time in arrival order (the connection's serial queue); `closed` runs once, on that same
// thread, after the last `received`, whichever way the connection ended.
struct ConnectionHandlers {
  std::function<void(Frame)> received;
  std::function<void()> closed;
};

// One accepted client. Shared by the server's thread for it and by whoever sends on it.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(UniqueFd fd, PeerProcess peer, std::size_t maxPayload,
             std::chrono::nanoseconds frameDeadline = {});

  const PeerProcess& peer() const { return peer_; }
  // Whether the connecting end of this connection is open in the pinned peer process alone: false
  // when another process holds it too (a child that inherited it, a descriptor handed over).
  // Nothing when it cannot be told. See PeerProcess::holdsSocketAlone.
  std::optional<bool> peerHoldsSocketAlone() const;

  // Sends one frame; safe from any thread, frames are written whole and in call order. False when
  // the connection is closed or the write fails (a peer that stops reading for the send time-out
  // counts as failed, and the connection is closed).
  bool send(const Frame& frame);
  // Ends the connection from any thread; `closed` follows on the connection's thread.
  void close();
  bool isOpen() const { return open_.load(); }

 private:
  friend class UnixServer;
  void serve(ConnectionHandlers handlers);

  UniqueFd fd_;
  PeerProcess peer_;
  std::size_t maxPayload_;
  std::chrono::nanoseconds frameDeadline_;
  std::atomic<bool> open_{true};
  std::mutex writeMutex_;
};

// A listening Unix domain stream socket that accepts connections in parallel, each checked and
// then served on a thread of its own, so that a slow check or a slow peer holds up no other.
// Frames above `maxPayload`, malformed, truncated or too slow frames close only the connection
// that sent them.
class UnixServer {
 public:
  // Runs on the new connection's own thread, before anything is read from it; the accepting
  // thread never waits for it. Answer the handlers to serve it, or nothing to refuse it (the
  // socket is closed at once).
  using Accept =
      std::function<std::optional<ConnectionHandlers>(const std::shared_ptr<Connection>&)>;

  struct Options {
    std::string path;
    std::size_t maxPayload = vidoduro::HelperWire::maxPayloadToHelper;
    // Seconds a single send may block on a peer that does not read.
    double sendTimeout = 5.0;
    // Connections open at once, those still being checked included; one more is closed at once.
    std::size_t maxConnections = 64;
    // Seconds a frame that has begun to arrive may take to finish; then the connection closes.
    double frameDeadline = 10.0;
    // Where the server's own notes go (a refused connection); standard error when empty.
    std::function<void(const std::string&)> log;
  };

  // Makes the socket's folder when missing (mode 0700; an existing one must belong to this user
  // and be closed to others), replaces a stale socket, binds with mode 0600 from the start and
  // starts accepting.
  // Throws ListenError, also when another server already answers at the path.
  static std::unique_ptr<UnixServer> listen(Options options, Accept accept);

  ~UnixServer();
  UnixServer(const UnixServer&) = delete;
  UnixServer& operator=(const UnixServer&) = delete;

  // Stops accepting, closes every connection and waits until each has run its `closed`. The
  // socket file is removed. Idempotent; must not be called from a connection's own thread.
  void stop();
  const std::string& path() const { return options_.path; }
  // Connections accepted and not yet closed, those still being checked included.
  std::size_t openConnections() const;

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::vector<std::weak_ptr<Connection>> connections;
    std::size_t serving = 0;
  };
  UnixServer(Options options, Accept accept, UniqueFd listener);
  void acceptLoop();
  void note(const std::string& line) const;

  Options options_;
  Accept accept_;
  UniqueFd listener_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::atomic<bool> stopped_{false};
  std::thread acceptor_;
};

// Ensures the folder exists, is a folder (not a link), belongs to the effective user and grants
// nothing to group or others; throws ListenError otherwise. Makes a missing folder (one level)
// with mode 0700.
void ensurePrivateFolder(const std::string& folder);

}  // namespace platform::ipc
