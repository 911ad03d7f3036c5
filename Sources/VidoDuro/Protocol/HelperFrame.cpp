/*
 * Turns frames into bytes, cuts a received byte stream back into frames, and codes the handshake
 * payloads. The decoder keeps its unread bytes in buffer_ between start_ and end_: a reader asks
 * space for room, writes there, reports the count through received, then calls next until it
 * answers incomplete. next, hasBuffered and space all judge the bytes at start_ through parse, so
 * they agree on what is buffered.
 */
#include "VidoDuro/Protocol/HelperFrame.hpp"

#include <algorithm>

#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::HelperWire {

namespace {

// How much more than the frame in progress one receive may bring in.
constexpr std::size_t chunk = 16 * 1024;

void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Takes unsigned bytes because a plain char may be signed, and a byte of 0x80 or more would then
// smear ones over the higher bits.
std::uint64_t getBigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

bool knownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(FrameKind::hello) &&
         kind <= static_cast<std::uint8_t>(FrameKind::event);
}

}  // namespace

std::string encodeFrame(const Frame& frame) {
  // The length counts kind, id and payload but not itself: an 8-byte version payload gives 9 + 8 =
  // 17, and 21 bytes on the wire.
  const std::uint64_t length = bodyHeaderBytes + frame.payload.size();
  if (length > 0xFFFFFFFFull) throw Error("a frame's payload is too large for the wire");
  std::string out;
  out.reserve(lengthBytes + length);
  putBigEndian(out, length, 4);
  out.push_back(static_cast<char>(frame.kind));
  putBigEndian(out, frame.id, 8);
  out.append(frame.payload);
  return out;
}

// Sets frameBytes only once the length has passed both checks and leaves it alone otherwise; space
// relies on this to keep its own default.
FrameDecoder::Result FrameDecoder::parse(std::size_t& frameBytes) const {
  const std::size_t available = end_ - start_;
  if (available < lengthBytes) return Result::incomplete;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  const std::uint64_t length = getBigEndian(bytes, 4);
  if (length < bodyHeaderBytes) return Result::malformed;
  // The check above keeps this unsigned subtraction from wrapping round.
  if (length - bodyHeaderBytes > maxPayload_) return Result::oversized;
  // The kind is judged as soon as its byte arrives, so an unknown one is refused without waiting
  // for the payload.
  if (available > lengthBytes && !knownKind(bytes[lengthBytes])) return Result::malformed;
  frameBytes = lengthBytes + static_cast<std::size_t>(length);
  return available >= frameBytes ? Result::frame : Result::incomplete;
}

bool FrameDecoder::hasBuffered() const {
  std::size_t frameBytes = 0;
  return parse(frameBytes) != Result::incomplete;
}

FrameDecoder::Result FrameDecoder::next(Frame& out) {
  std::size_t frameBytes = 0;
  const Result result = parse(frameBytes);
  if (result != Result::frame) return result;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  out.kind = static_cast<FrameKind>(bytes[lengthBytes]);
  out.id = getBigEndian(bytes + lengthBytes + 1, 8);
  const std::size_t header = lengthBytes + bodyHeaderBytes;
  out.payload.assign(buffer_.data() + start_ + header, frameBytes - header);
  start_ += frameBytes;
  if (start_ == end_) {
    start_ = end_ = 0;
    // A large frame's buffer is not kept for the small frames that follow.
    if (buffer_.size() > 4 * chunk) std::string().swap(buffer_);
  }
  return Result::frame;
}

char* FrameDecoder::space(std::size_t& size) {
  std::size_t frameBytes = lengthBytes + bodyHeaderBytes;
  // An incomplete frame with a known length has put its full size here; any other outcome falls
  // back to the 13 bytes of a bare header.
  if (parse(frameBytes) != Result::incomplete) frameBytes = lengthBytes + bodyHeaderBytes;
  // Unread bytes move to the front, so a pointer from an earlier call must not be used after this
  // one.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    end_ -= start_;
    start_ = 0;
  }
  // An unfinished frame is always shorter than this, so at least one byte of room is left to
  // receive into.
  const std::size_t wanted =
      std::max(frameBytes, std::min(chunk, lengthBytes + bodyHeaderBytes + maxPayload_));
  if (buffer_.size() < wanted) buffer_.resize(wanted);
  size = buffer_.size() - end_;
  return buffer_.data() + end_;
}

// A count beyond the buffer is cut off, so end_ never passes the storage.
void FrameDecoder::received(std::size_t count) { end_ = std::min(buffer_.size(), end_ + count); }

std::string encodeVersion(std::int64_t version) {
  std::string out;
  putBigEndian(out, static_cast<std::uint64_t>(version), 8);
  return out;
}

std::optional<std::int64_t> decodeVersion(std::string_view payload) {
  // Exactly eight bytes are accepted; the cast restores the sign, so eight 0xFF bytes give -1.
  if (payload.size() != 8) return std::nullopt;
  return static_cast<std::int64_t>(
      getBigEndian(reinterpret_cast<const unsigned char*>(payload.data()), 8));
}

std::string Handshake::encode() const {
  json::Value operationList = json::Value::array();
  for (const auto& name : operations) operationList.push(json::Value(name));
  json::Value permissionList = json::Value::array();
  for (const auto& name : missingPermissions) permissionList.push(json::Value(name));
  json::Value object = json::Value::object();
  object.set("version", json::Value(version));
  object.set("operations", std::move(operationList));
  object.set("missingPermissions", std::move(permissionList));
  return json::write(object, json::WriterOptions::protocol);
}

Handshake Handshake::decode(std::string_view payload) {
  const json::Document document = json::Document::parse(payload);
  auto root = document.root();
  Handshake out;
  out.version = root.required<std::int64_t>("version");
  out.operations = root.required<std::vector<std::string>>("operations");
  out.missingPermissions = root.required<std::vector<std::string>>("missingPermissions");
  return out;
}

}  // namespace vidoduro::HelperWire
