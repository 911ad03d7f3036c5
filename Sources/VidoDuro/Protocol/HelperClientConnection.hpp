#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "VidoDuro/Protocol/HelperEvent.hpp"
#include "VidoDuro/Protocol/HelperFrame.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Protocol/HelperReply.hpp"
#include "VidoDuro/Protocol/HelperRequest.hpp"
#include "VidoDuro/Protocol/HelperTransport.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// Why the client connection could not do what was asked.
struct HelperConnectionError : Error {
  using Error::Error;
};

// The app's side of one connection to the helper: connect, shake hands, send requests, match the
// replies to them and receive pushed events. Thread-safe: requests may be sent from several
// threads at once.
//
// Reading: a thread waiting for its own reply reads the stream itself and hands on whatever else
// arrives, so a synchronous request costs no thread switch beyond the helper's. Between such
// waits (after a short pause) a thread of the connection reads instead. Event handlers, reply
// callbacks and the invalidation handler run on whichever of these threads read the frame; they
// must not block for long and must not release the last reference to the connection.
class HelperClientConnection : public std::enable_shared_from_this<HelperClientConnection> {
 public:
  using EventHandler = std::function<void(const HelperEvent&)>;
  using InvalidationHandler = std::function<void()>;
  using RawReply = std::function<void(std::optional<std::string>)>;

  // How long the connection's own thread leaves the reading to waiting callers after the last
  // one finished.
  static constexpr std::chrono::microseconds callerLinger{1000};

  // A connection over an open transport; its reading thread starts at once. The platform layer
  // makes the socket transport (platform::ipc::connectToHelper).
  static std::shared_ptr<HelperClientConnection> make(std::unique_ptr<HelperTransport> transport);

  ~HelperClientConnection();
  HelperClientConnection(const HelperClientConnection&) = delete;
  HelperClientConnection& operator=(const HelperClientConnection&) = delete;

  // Set before the first request. Events the helper sends that do not decode (too large,
  // invalid) are dropped.
  void setEventHandler(EventHandler handler);
  // Called once when the connection ends for any reason.
  void setInvalidationHandler(InvalidationHandler handler);

  // The version handshake. Throws HelperConnectionError when the connection ends first or the
  // answer is not a handshake answer.
  HelperWire::Handshake hello(std::int64_t clientVersion = HelperProtocol::version);

  // Sends one request and waits for its reply. A reply the app must refuse (undecodable, too
  // large) and a connection that ends first both answer failed(noReply).
  HelperReply perform(const HelperRequest& request);
  // Sends raw request data and waits; the reply's data, or nothing when the connection ended.
  std::optional<std::string> performData(std::string data);
  // Sends raw request data; `reply` runs exactly once, with the reply's data, or with nothing
  // when the connection ends first (at once when it had already ended). Answers false when the
  // request could not be sent.
  bool performData(std::string data, RawReply reply);

  // Closes the connection; pending requests get nothing.
  void invalidate();
  bool isValid() const;

 private:
  enum class Reader { none, background, caller };
  struct Waiter {
    bool done = false;
    std::optional<std::string> data;
  };

  explicit HelperClientConnection(std::unique_ptr<HelperTransport> transport);
  void backgroundLoop();
  // Reads and hands on one frame; false when the stream ended or broke the protocol.
  bool readOne(HelperTransport::Reader reader);
  void end();
  void poke();
  std::uint64_t send(HelperWire::FrameKind kind, std::string payload, RawReply reply);
  std::optional<std::string> sendAndWait(HelperWire::FrameKind kind, std::string payload);

  // Reads only by whoever holds reader_; writes only under writeMutex_.
  const std::unique_ptr<HelperTransport> transport_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;  // callers: the reader changed, a reply arrived
  std::condition_variable idle_;     // the connection's thread: the connection ended
  std::mutex writeMutex_;
  // Guarded by mutex_:
  std::map<std::uint64_t, RawReply> pending_;
  std::uint64_t nextId_ = 1;
  bool ended_ = false;
  Reader reader_ = Reader::none;
  int callersWaiting_ = 0;
  std::chrono::steady_clock::time_point lastCallerRead_{};
  EventHandler onEvent_;
  InvalidationHandler onInvalidated_;

  std::thread background_;
};

}  // namespace vidoduro
