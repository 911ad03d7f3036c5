#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/IPC/FrameStream.hpp"
#include "Platform/IPC/UniqueFd.hpp"
#include "VidoDuro/Protocol/HelperClientConnection.hpp"
#include "VidoDuro/Protocol/HelperTransport.hpp"

// Where the helper's socket is and how the app reaches it.
namespace platform::ipc {

// Environment variable that moves the socket's folder (tests, side-by-side runs).
inline constexpr std::string_view socketFolderVariable = "QUAYMATE_SOCKET_DIR";
// The team identifier whose Mach service name the socket is named after.
inline constexpr std::string_view teamID = "ZQ7TW3KX0B";

// The folder of the helper's socket: $QUAYMATE_SOCKET_DIR, else $XDG_RUNTIME_DIR, else a per-user
// folder "/tmp/quaymate-<uid>" (which the helper creates with mode 0700).
std::string socketFolder();
// The socket's path: the folder and the helper's service name.
std::string socketPath();

// A client connection's stream: a connected Unix stream socket and an event descriptor that wakes
// a reader waiting on it.
class SocketTransport final : public vidoduro::HelperTransport {
 public:
  // How long a caller waiting for its reply looks for it before sleeping: quick answers (a
  // handshake, a refused request, cached state) then come back without a thread wake-up, and a
  // slow one costs at most this much processor time more.
  static constexpr std::chrono::microseconds callerSpin{30};

  SocketTransport(UniqueFd socket, UniqueFd wake, std::size_t maxPayload);

  ReadStatus read(Frame& out, Reader reader) override;
  bool hasBuffered() const override { return frames_.hasBuffered(); }
  Wait waitReadable() override;
  void wake() override;
  bool write(std::string_view bytes) override;
  void shutdown() override;

 private:
  UniqueFd socket_;
  UniqueFd wake_;
  FrameStream frames_;
};

// The uid of the process at the other end of a connected socket (SO_PEERCRED); nothing when the
// kernel gives none.
std::optional<uid_t> socketPeerUid(int socketFd);

struct ConnectOptions {
  // Who answers at the other end; tests stand in for the kernel here.
  std::function<std::optional<uid_t>(int socketFd)> peerUid = socketPeerUid;
};

// Connects to the helper's socket at `path` and starts the connection. The user is the boundary:
// the socket's folder must be a folder (not a link) of the effective user with no permission for
// group or others, so that nobody else can have put a socket there, and the process answering
// must run as the effective user. Throws HelperConnectionError naming the path and what was found
// when either fails or nothing listens.
std::shared_ptr<vidoduro::HelperClientConnection> connectToHelper(
    const std::string& path = socketPath(), const ConnectOptions& options = {});

}  // namespace platform::ipc
