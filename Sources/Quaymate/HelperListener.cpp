#include "Quaymate/HelperListener.hpp"

#include "Quaymate/HelperTrust.hpp"
#include "VidoDuro/Protocol/HelperFrame.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace quaymate {

namespace wire = vidoduro::HelperWire;
using platform::ipc::Connection;
using platform::ipc::ConnectionHandlers;
using wire::Frame;
using wire::FrameKind;

std::shared_ptr<HelperListener> HelperListener::make(
    std::shared_ptr<HelperSession> session, std::string requirement, PeerCheck peerCheck,
    MakeExecutor makeExecutor, std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue) {
  if (!peerCheck)
    peerCheck = [](const platform::ipc::PeerProcess& peer, const std::string& text) {
      return HelperTrust::defaultPeerCheck(peer, text);
    };
  if (!mainQueue) mainQueue = vidoduro::dispatch::RunLoop::main();
  return std::make_shared<HelperListener>(Token{}, std::move(session), std::move(requirement),
                                          std::move(peerCheck), std::move(makeExecutor),
                                          std::move(mainQueue));
}

HelperListener::HelperListener(Token, std::shared_ptr<HelperSession> session,
                               std::string requirement, PeerCheck peerCheck,
                               MakeExecutor makeExecutor,
                               std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue)
    : session_(std::move(session)),
      makeExecutor_(std::move(makeExecutor)),
      requirement_(std::move(requirement)),
      peerCheck_(std::move(peerCheck)),
      mainQueue_(std::move(mainQueue)) {}

platform::ipc::UnixServer::Accept HelperListener::acceptor() {
  return [self = shared_from_this()](const std::shared_ptr<Connection>& connection) {
    return self->shouldAccept(connection);
  };
}

std::optional<ConnectionHandlers> HelperListener::shouldAccept(
    const std::shared_ptr<Connection>& connection) {
  mainQueue_->post([session = session_] { session->checkBegan(); });
  auto handlers = setUp(connection);
  // Opened (when accepted) before the check is over, so the session never sees neither.
  mainQueue_->post([session = session_, accepted = handlers.has_value()] {
    if (accepted) session->connectionOpened();
    session->checkEnded();
  });
  return handlers;
}

std::optional<ConnectionHandlers> HelperListener::setUp(
    const std::shared_ptr<Connection>& connection) {
  const auto& peer = connection->peer();
  // The program file is noted before and after the check: a process that replaced its program
  // in between, or does so later, is not the one that was checked.
  const auto stampBefore = peer.executableStamp();
  if (!stampBefore || !peerCheck_(peer, requirement_)) return std::nullopt;
  const auto stamp = peer.executableStamp();
  if (stamp != stampBefore) return std::nullopt;
  // A checked program that connected and handed the socket to another process (a child that went
  // on to run something else) does not vouch for that process. Where the kernel cannot tell, the
  // check above stands alone.
  if (connection->peerHoldsSocketAlone() == false) return std::nullopt;

  auto executor = makeExecutor_();
  if (!executor) return std::nullopt;
  auto endpoint = std::make_shared<HelperEndpoint>(executor);

  std::weak_ptr<Connection> weakConnection = connection;
  executor->windowEvents()->setDeliver([weakConnection](std::vector<std::int32_t> pids) {
    const auto target = weakConnection.lock();
    if (!target || !target->isOpen()) return;
    std::string data;
    try {
      data =
          vidoduro::HelperProtocol::encode(vidoduro::HelperEvent::windowsChanged(std::move(pids)));
    } catch (const vidoduro::Error&) {
      return;
    }
    target->send(Frame{FrameKind::event, 0, std::move(data)});
  });

  // One close handler for every way the connection ends, counted once on the main queue.
  auto closedOnce = std::make_shared<bool>(false);
  std::weak_ptr<HelperSession> weakSession = session_;
  auto mainQueue = mainQueue_;
  auto close = [closedOnce, executor, weakSession, mainQueue] {
    mainQueue->post([closedOnce, executor, weakSession] {
      if (*closedOnce) return;
      *closedOnce = true;
      executor->windowEvents()->end();
      if (auto session = weakSession.lock()) session->connectionClosed();
    });
  };

  ConnectionHandlers handlers;
  handlers.received = [endpoint, weakConnection, expected = *stamp](Frame frame) {
    const auto target = weakConnection.lock();
    if (!target) return;
    // The requirement holds for every message, not only the first: the checked process must still
    // run the checked program file, unchanged (one lookup of its executable, microseconds).
    if (target->peer().executableStamp() != expected) {
      target->close();
      return;
    }
    switch (frame.kind) {
      case FrameKind::hello: {
        const auto version = wire::decodeVersion(frame.payload);
        if (!version) {
          target->close();
          return;
        }
        endpoint->hello(*version, [&](std::int64_t helperVersion,
                                      std::vector<std::string> operations,
                                      std::vector<std::string> missing) {
          const wire::Handshake answer{helperVersion, std::move(operations), std::move(missing)};
          target->send(Frame{FrameKind::helloReply, frame.id, answer.encode()});
        });
        return;
      }
      case FrameKind::perform: {
        const std::uint64_t id = frame.id;
        endpoint->perform(frame.payload, [weakConnection, id](std::string reply) {
          if (auto live = weakConnection.lock())
            live->send(Frame{FrameKind::performReply, id, std::move(reply)});
        });
        return;
      }
      default:
        // Only the helper sends the other kinds.
        target->close();
        return;
    }
  };
  handlers.closed = close;
  return handlers;
}

}  // namespace quaymate
