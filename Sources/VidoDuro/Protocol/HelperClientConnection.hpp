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
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Protocol/HelperReply.hpp"
#include "VidoDuro/Protocol/HelperRequest.hpp"
#include "VidoDuro/Support/Error.hpp"

// The wire between the app and the helper: a Unix domain stream socket carrying length-prefixed
// frames. Both ends use these definitions; the helper's listening side lives in the platform layer.
namespace vidoduro::HelperWire {

// What a frame carries. Replies name the request they answer by its id, so answers to
// asynchronous requests may come back in any order.
enum class FrameKind : std::uint8_t {
  hello = 1,        // app -> helper: the client's protocol version, 8 bytes big-endian signed
  helloReply = 2,   // helper -> app: {"version":..,"operations":[..],"missingPermissions":[..]}
  perform = 3,      // app -> helper: the JSON of one HelperRequest
  performReply = 4, // helper -> app: the JSON of one HelperReply (empty when it could not be encoded)
  event = 5,        // helper -> app: the JSON of one HelperEvent; id 0
};

struct Frame {
  FrameKind kind = FrameKind::perform;
  std::uint64_t id = 0;
  std::string payload;
  bool operator==(const Frame&) const = default;
};

// Layout: 4-byte big-endian length of what follows, then the kind (1 byte), the id (8 bytes,
// big-endian) and the payload.
inline constexpr std::size_t lengthBytes = 4;
inline constexpr std::size_t bodyHeaderBytes = 9;

// Payload bounds, checked on the length before anything is allocated. Frames to the helper may be
// a few times the request limit, so that an oversized request is still read and answered with
// failed(invalidRequest); anything longer is hostile and closes the connection. Frames to the app
// carry at most one largest reply.
inline constexpr std::size_t maxPayloadToHelper = 4 * HelperProtocol::maxRequestBytes;
inline constexpr std::size_t maxPayloadToClient = HelperProtocol::maxReplyBytes;

// The frame's bytes, header included. Throws Error when the payload exceeds what the length field
// can hold.
std::string encodeFrame(const Frame& frame);

// Reading a frame from a blocking file descriptor.
enum class ReadStatus {
  frame,       // one whole frame was read
  closed,      // the peer closed the stream cleanly between frames
  truncated,   // the stream ended inside a frame
  oversized,   // the length exceeds the bound (nothing was allocated)
  malformed,   // the length is too short for a header, or the kind is unknown
  failed,      // a read error (including a time-out set on the socket)
};
ReadStatus readFrame(int fd, std::size_t maxPayload, Frame& out);

// Reads frames from one stream through a buffer: a message usually arrives with one system call
// instead of three, and frames that came together are handed out without another. The same
// bounds and statuses as readFrame; the buffer grows past its first size only for a frame whose
// announced length is within the bound. One reader per stream, used by one thread at a time.
class FrameReader {
 public:
  explicit FrameReader(std::size_t maxPayload) : maxPayload_(maxPayload) {}

  // `spin`: for this long, look for data without sleeping before blocking. A reply that comes
  // within it is taken without the scheduler's wake-up of a sleeping thread, which costs more
  // than a short answer itself.
  ReadStatus read(int fd, Frame& out, std::chrono::nanoseconds spin = {});
  // True when the next read can answer from the buffer alone (a whole frame or a fault in it).
  bool hasBuffered() const;

 private:
  enum class Parse { incomplete, frame, oversized, malformed };
  Parse parse(std::size_t& frameBytes) const;

  std::size_t maxPayload_;
  std::string buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last received byte
};

// Writes all bytes, retrying on interruption; false on any error. Never raises SIGPIPE.
bool writeAll(int fd, std::string_view bytes);

// Hello payload helpers.
std::string encodeVersion(std::int64_t version);
std::optional<std::int64_t> decodeVersion(std::string_view payload);

// The handshake answer as carried in a helloReply frame.
struct Handshake {
  std::int64_t version = 0;
  std::vector<std::string> operations;
  std::vector<std::string> missingPermissions;
  bool operator==(const Handshake&) const = default;

  std::string encode() const;  // compact JSON
  // Throws DecodingError when the payload is not a handshake answer.
  static Handshake decode(std::string_view payload);
};

// Environment variable that moves the socket's folder (tests, side-by-side runs).
inline constexpr std::string_view socketFolderVariable = "QUAYMATE_SOCKET_DIR";
// The team identifier whose Mach service name the socket is named after.
inline constexpr std::string_view teamID = "ZQ7TW3KX0B";

// The folder of the helper's socket: $QUAYMATE_SOCKET_DIR, else $XDG_RUNTIME_DIR, else a per-user
// folder "/tmp/quaymate-<uid>" (which the helper creates with mode 0700).
std::string socketFolder();
// The socket's path: the folder and the helper's service name.
std::string socketPath();

}  // namespace vidoduro::HelperWire

namespace vidoduro {

// Why the client connection could not do what was asked.
struct HelperConnectionError : Error {
  using Error::Error;
};

// The app's side of one connection to the helper: connect, shake hands, send requests, match the
// replies to them and receive pushed events. Thread-safe: requests may be sent from several
// threads at once.
//
// Reading: a thread waiting for its own reply reads the socket itself and hands on whatever else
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
  // How long a caller waiting for its reply looks for it before sleeping: quick answers (a
  // handshake, a refused request, cached state) then come back without a thread wake-up, and a
  // slow one costs at most this much processor time more.
  static constexpr std::chrono::microseconds callerSpin{30};

  // Connects to the socket at `path`. Throws HelperConnectionError when nothing listens there.
  static std::shared_ptr<HelperClientConnection> connect(const std::string& path = HelperWire::socketPath());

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

  HelperClientConnection(int fd, int wakeFd);
  void backgroundLoop();
  // Reads and hands on one frame; false when the stream ended or broke the protocol.
  bool readOne(std::chrono::nanoseconds spin = {});
  void end();
  void poke();
  std::uint64_t send(HelperWire::FrameKind kind, std::string payload, RawReply reply);
  std::optional<std::string> sendAndWait(HelperWire::FrameKind kind, std::string payload);

  const int fd_;
  const int wakeFd_;  // wakes the connection's thread out of its wait for data
  HelperWire::FrameReader frames_{HelperWire::maxPayloadToClient};  // only whoever holds reader_ uses it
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
