#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

// The frames between the app and the helper, as bytes: both ends and every test and fuzzer use
// these definitions. Nothing here touches a descriptor; the transports that carry the bytes live
// in the platform layer.
namespace vidoduro::HelperWire {

// What a frame carries. Replies name the request they answer by its id, so answers to
// asynchronous requests may come back in any order.
enum class FrameKind : std::uint8_t {
  hello = 1,       // app -> helper: the client's protocol version, 8 bytes big-endian signed
  helloReply = 2,  // helper -> app: {"version":..,"operations":[..],"missingPermissions":[..]}
  perform = 3,     // app -> helper: the JSON of one HelperRequest
  performReply =
      4,      // helper -> app: the JSON of one HelperReply (empty when it could not be encoded)
  event = 5,  // helper -> app: the JSON of one HelperEvent; id 0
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

// How reading the next frame from a stream ended.
enum class ReadStatus {
  frame,      // one whole frame was read
  closed,     // the peer closed the stream cleanly between frames
  truncated,  // the stream ended inside a frame
  oversized,  // the length exceeds the bound (nothing was allocated)
  malformed,  // the length is too short for a header, or the kind is unknown
  failed,     // a read error, or the stream was shut down
  timedOut,   // a frame that had begun to arrive did not finish within the reader's deadline
};

// Cuts a byte stream into frames. Bytes go in through `space` and `received`; whole frames come
// out of `next`. A length over the bound or too short for a header is judged from the length field
// alone, so a hostile length never makes the buffer grow. One decoder per stream, used by one
// thread at a time.
class FrameDecoder {
 public:
  enum class Result { frame, incomplete, oversized, malformed };

  explicit FrameDecoder(std::size_t maxPayload) : maxPayload_(maxPayload) {}

  // Where the next received bytes go: room for at least the rest of the frame in progress (its
  // length is within the bound by then) and at most a chunk beyond it.
  char* space(std::size_t& size);
  // `count` bytes were written at `space`.
  void received(std::size_t count);
  // The next whole frame, or why there is none yet. After oversized or malformed the stream is
  // of no further use.
  Result next(Frame& out);

  // True when `next` answers without more bytes (a whole frame or a fault is buffered).
  bool hasBuffered() const;
  // True when some bytes of an unfinished frame are buffered.
  bool inFrame() const { return end_ > start_; }

 private:
  Result parse(std::size_t& frameBytes) const;

  std::size_t maxPayload_;
  std::string buffer_;
  std::size_t start_ = 0;  // first unread byte
  std::size_t end_ = 0;    // one past the last received byte
};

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

}  // namespace vidoduro::HelperWire
