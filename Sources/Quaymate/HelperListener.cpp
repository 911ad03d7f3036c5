#include "Quaymate/HelperListener.hpp"

#include <chrono>

#include "Quaymate/HelperTrust.hpp"
#include "VidoDuro/Protocol/HelperClientConnection.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/Dispatch/RunLoop.hpp"

namespace quaymate {

namespace wire = vidoduro::HelperWire;
using platform::ipc::Connection;
using platform::ipc::ConnectionHandlers;
using wire::Frame;
using wire::FrameKind;

std::shared_ptr<HelperListener> HelperListener::make(std::shared_ptr<HelperSession> session, std::string requirement,
                                                     PeerCheck peerCheck, MakeExecutor makeExecutor,
                                                     std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue) {
  if (!peerCheck)
    peerCheck = [](const platform::ipc::PeerProcess& peer, const std::string& text) {
      return HelperTrust::defaultPeerCheck(peer, text);
    };
  if (!mainQueue) mainQueue = vidoduro::dispatch::RunLoop::main();
  return std::make_shared<HelperListener>(Token{}, std::move(session), std::move(requirement), std::move(peerCheck),
                                          std::move(makeExecutor), std::move(mainQueue));
}

HelperListener::HelperListener(Token, std::shared_ptr<HelperSession> session, std::string requirement, PeerCheck peerCheck,
                               MakeExecutor makeExecutor, std::shared_ptr<vidoduro::dispatch::Scheduler> mainQueue)
    : session_(std::move(session)),
      makeExecutor_(std::move(makeExecutor)),
      requirement_(std::move(requirement)),
      peerCheck_(std::move(peerCheck)),
      mainQueue_(std::move(mainQueue)) {}

platform::ipc::UnixServer::Accept HelperListener::acceptor() {
  return [self = shared_from_this()](const std::shared_ptr<Connection>& connection) { return self->shouldAccept(connection); };
}

std::optional<ConnectionHandlers> HelperListener::shouldAccept(const std::shared_ptr<Connection>& connection) {
  const auto& peer = connection->peer();
  // The program file is noted before and after the check: a process that replaced its program
  // in between, or does so later, is not the one that was checked.
  const auto stampBefore = peer.executableStamp();
  if (!stampBefore || !peerCheck_(peer, requirement_)) return std::nullopt;
  const auto stamp = peer.executableStamp();
  if (stamp != stampBefore) return std::nullopt;

  auto executor = makeExecutor_();
  if (!executor) return std::nullopt;
  auto endpoint = std::make_shared<HelperEndpoint>(executor);

  std::weak_ptr<Connection> weakConnection = connection;
  executor->windowEvents()->setDeliver([weakConnection](std::vector<std::int32_t> pids) {
    const auto target = weakConnection.lock();
    if (!target || !target->isOpen()) return;
    std::string data;
    try {
      data = vidoduro::HelperProtocol::encode(vidoduro::HelperEvent::windowsChanged(std::move(pids)));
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
  // Runs on the connection's own thread only, so the check's clock needs no lock.
  auto lastStampCheck = std::make_shared<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now());
  handlers.received = [endpoint, weakConnection, expected = *stamp, lastStampCheck](Frame frame) {
    const auto target = weakConnection.lock();
    if (!target) return;
    // The requirement holds for every message, not only the first: the checked process must still
    // run (a cheap test of its pin each time), and still run the checked program (looked at again
    // at most every recheckInterval, since that costs a lookup of its executable).
    const auto now = std::chrono::steady_clock::now();
    bool same = target->peer().isAlive();
    if (same && now - *lastStampCheck >= recheckInterval) {
      same = target->peer().executableStamp() == expected;
      *lastStampCheck = now;
    }
    if (!same) {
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
        endpoint->hello(*version, [&](std::int64_t helperVersion, std::vector<std::string> operations,
                                      std::vector<std::string> missing) {
          const wire::Handshake answer{helperVersion, std::move(operations), std::move(missing)};
          target->send(Frame{FrameKind::helloReply, frame.id, answer.encode()});
        });
        return;
      }
      case FrameKind::perform: {
        const std::uint64_t id = frame.id;
        endpoint->perform(frame.payload, [weakConnection, id](std::string reply) {
          if (auto live = weakConnection.lock()) live->send(Frame{FrameKind::performReply, id, std::move(reply)});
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

  mainQueue_->post([session = session_] { session->connectionOpened(); });
  return handlers;
}

}  // namespace quaymate
