#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/IPC/UnixServer.hpp"
#include "Quaymate/HelperEndpoint.hpp"
#include "Quaymate/HelperSession.hpp"
#include "Quaymate/RequestExecutor.hpp"
#include "VidoDuro/Support/Dispatch/Scheduler.hpp"

namespace quaymate {

// Decides about each new connection and sets an accepted one up: the peer check first (a refused
// peer never gets an executor and is never counted open, though the session waits for the check
// before it ends), then one endpoint with its own executor and window-event coalescer, the event
// sender, one close handler for every way the connection ends, and the open count, queued on the
// main queue before the first frame is read. Every message is sent by the checked process running
// the checked program file, or the connection closes.
class HelperListener final : public std::enable_shared_from_this<HelperListener> {
 public:
  // Whether the pinned peer process satisfies the requirement text.
  using PeerCheck =
      std::function<bool(const platform::ipc::PeerProcess& peer, const std::string& requirement)>;
  using MakeExecutor = std::function<std::shared_ptr<HelperExecutor>()>;

  // `peerCheck` defaults to HelperTrust::defaultPeerCheck; `mainQueue` to the main run loop.
  static std::shared_ptr<HelperListener> make(
      std::shared_ptr<HelperSession> session, std::string requirement, PeerCheck peerCheck,
      MakeExecutor makeExecutor, std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue = {});

  // The server's accept step: runs on the new connection's own thread.
  std::optional<platform::ipc::ConnectionHandlers> shouldAccept(
      const std::shared_ptr<platform::ipc::Connection>& connection);

  // shouldAccept bound to this listener, for UnixServer::listen.
  platform::ipc::UnixServer::Accept acceptor();

 private:
  struct Token {};

 public:
  HelperListener(Token, std::shared_ptr<HelperSession> session, std::string requirement,
                 PeerCheck peerCheck, MakeExecutor makeExecutor,
                 std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue);

 private:
  std::optional<platform::ipc::ConnectionHandlers> setUp(
      const std::shared_ptr<platform::ipc::Connection>& connection);

  std::shared_ptr<HelperSession> session_;
  MakeExecutor makeExecutor_;
  std::string requirement_;
  PeerCheck peerCheck_;
  std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue_;
};

}  // namespace quaymate
