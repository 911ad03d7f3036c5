#include "VidoDuro/Protocol/HelperClientConnection.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::HelperWire {

namespace {

void putBigEndian(std::string& out, std::uint64_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

std::uint64_t getBigEndian(const unsigned char* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// 0 on a clean end before the first byte, -1 on error, 1 on success; `partial` tells a stream
// that ended inside the buffer.
int readExact(int fd, void* buffer, std::size_t size, bool& partial) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  partial = false;
  while (done < size) {
    const ssize_t n = ::recv(fd, bytes + done, size - done, 0);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      partial = done > 0;
      return 0;
    }
    if (errno == EINTR) continue;
    return -1;
  }
  return 1;
}

bool knownKind(std::uint8_t kind) {
  return kind >= static_cast<std::uint8_t>(FrameKind::hello) && kind <= static_cast<std::uint8_t>(FrameKind::event);
}

// The announced length of what follows the length field, judged before anything of that size
// exists: too short for a header, or a payload over the bound.
std::optional<ReadStatus> lengthFault(std::uint64_t length, std::size_t maxPayload) {
  if (length < bodyHeaderBytes) return ReadStatus::malformed;
  if (length - bodyHeaderBytes > maxPayload) return ReadStatus::oversized;
  return std::nullopt;
}

}  // namespace

std::string encodeFrame(const Frame& frame) {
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

ReadStatus readFrame(int fd, std::size_t maxPayload, Frame& out) {
  unsigned char header[lengthBytes + bodyHeaderBytes];
  bool partial = false;
  int got = readExact(fd, header, lengthBytes, partial);
  if (got < 0) return ReadStatus::failed;
  if (got == 0) return partial ? ReadStatus::truncated : ReadStatus::closed;
  const std::uint64_t length = getBigEndian(header, 4);
  if (const auto fault = lengthFault(length, maxPayload)) return *fault;
  got = readExact(fd, header + lengthBytes, bodyHeaderBytes, partial);
  if (got < 0) return ReadStatus::failed;
  if (got == 0) return ReadStatus::truncated;
  const std::uint8_t kind = header[lengthBytes];
  if (!knownKind(kind)) return ReadStatus::malformed;
  out.kind = static_cast<FrameKind>(kind);
  out.id = getBigEndian(header + lengthBytes + 1, 8);
  out.payload.assign(static_cast<std::size_t>(length - bodyHeaderBytes), '\0');
  if (!out.payload.empty()) {
    got = readExact(fd, out.payload.data(), out.payload.size(), partial);
    if (got < 0) return ReadStatus::failed;
    if (got == 0) return ReadStatus::truncated;
  }
  return ReadStatus::frame;
}

FrameReader::Parse FrameReader::parse(std::size_t& frameBytes) const {
  const std::size_t available = end_ - start_;
  if (available < lengthBytes) return Parse::incomplete;
  const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
  const std::uint64_t length = getBigEndian(bytes, 4);
  if (const auto fault = lengthFault(length, maxPayload_)) {
    return *fault == ReadStatus::oversized ? Parse::oversized : Parse::malformed;
  }
  if (available > lengthBytes && !knownKind(bytes[lengthBytes])) return Parse::malformed;
  frameBytes = lengthBytes + static_cast<std::size_t>(length);
  return available >= frameBytes ? Parse::frame : Parse::incomplete;
}

bool FrameReader::hasBuffered() const {
  std::size_t frameBytes = 0;
  return parse(frameBytes) != Parse::incomplete;
}

ReadStatus FrameReader::read(int fd, Frame& out, std::chrono::nanoseconds spin) {
  constexpr std::size_t chunk = 16 * 1024;
  const auto spinUntil = spin.count() > 0 ? std::chrono::steady_clock::now() + spin : std::chrono::steady_clock::time_point{};
  for (;;) {
    std::size_t frameBytes = lengthBytes + bodyHeaderBytes;
    switch (parse(frameBytes)) {
      case Parse::oversized: return ReadStatus::oversized;
      case Parse::malformed: return ReadStatus::malformed;
      case Parse::frame: {
        const auto* bytes = reinterpret_cast<const unsigned char*>(buffer_.data() + start_);
        out.kind = static_cast<FrameKind>(bytes[lengthBytes]);
        out.id = getBigEndian(bytes + lengthBytes + 1, 8);
        const std::size_t header = lengthBytes + bodyHeaderBytes;
        out.payload.assign(buffer_.data() + start_ + header, frameBytes - header);
        start_ += frameBytes;
        if (start_ == end_) {
          start_ = end_ = 0;
          // A large reply's buffer is not kept for the small frames that follow.
          if (buffer_.size() > 4 * chunk) std::string().swap(buffer_);
        }
        return ReadStatus::frame;
      }
      case Parse::incomplete: break;
    }
    // Room for at least the rest of this frame (its length is within the bound by now).
    if (start_ > 0) {
      buffer_.erase(0, start_);
      end_ -= start_;
      start_ = 0;
    }
    const std::size_t wanted = std::max(frameBytes, std::min(chunk, lengthBytes + bodyHeaderBytes + maxPayload_));
    if (buffer_.size() < wanted) buffer_.resize(wanted);
    const bool spinning = spin.count() > 0 && std::chrono::steady_clock::now() < spinUntil;
    const ssize_t n = ::recv(fd, buffer_.data() + end_, buffer_.size() - end_, spinning ? MSG_DONTWAIT : 0);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return end_ > start_ ? ReadStatus::truncated : ReadStatus::closed;
    if (errno == EINTR || (spinning && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
    return ReadStatus::failed;
  }
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

std::string encodeVersion(std::int64_t version) {
  std::string out;
  putBigEndian(out, static_cast<std::uint64_t>(version), 8);
  return out;
}

std::optional<std::int64_t> decodeVersion(std::string_view payload) {
  if (payload.size() != 8) return std::nullopt;
  return static_cast<std::int64_t>(getBigEndian(reinterpret_cast<const unsigned char*>(payload.data()), 8));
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

std::string socketFolder() {
  if (const char* moved = std::getenv(std::string(socketFolderVariable).c_str()); moved && *moved) return moved;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  return "/tmp/quaymate-" + std::to_string(::geteuid());
}

std::string socketPath() { return socketFolder() + "/" + HelperProtocol::machServiceName(teamID); }

}  // namespace vidoduro::HelperWire

namespace vidoduro {

using HelperWire::Frame;
using HelperWire::FrameKind;

std::shared_ptr<HelperClientConnection> HelperClientConnection::connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof(address.sun_path))
    throw HelperConnectionError("the helper's socket path is empty or too long: " + path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw HelperConnectionError(std::string("cannot make a socket: ") + std::strerror(errno));
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    const int error = errno;
    ::close(fd);
    throw HelperConnectionError("cannot connect to the helper at " + path + ": " + std::strerror(error));
  }
  const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd < 0) {
    const int error = errno;
    ::close(fd);
    throw HelperConnectionError(std::string("cannot make an event descriptor: ") + std::strerror(error));
  }
  std::shared_ptr<HelperClientConnection> connection(new HelperClientConnection(fd, wakeFd));
  connection->background_ = std::thread([raw = connection.get()] { raw->backgroundLoop(); });
  return connection;
}

HelperClientConnection::HelperClientConnection(int fd, int wakeFd) : fd_(fd), wakeFd_(wakeFd) {}

HelperClientConnection::~HelperClientConnection() {
  ::shutdown(fd_, SHUT_RDWR);
  end();
  if (background_.joinable()) {
    // Releasing the last reference inside a handler would leave the reader without its object.
    if (background_.get_id() == std::this_thread::get_id()) std::abort();
    background_.join();
  }
  ::close(wakeFd_);
  ::close(fd_);
}

void HelperClientConnection::setEventHandler(EventHandler handler) {
  std::lock_guard lock(mutex_);
  onEvent_ = std::move(handler);
}

void HelperClientConnection::setInvalidationHandler(InvalidationHandler handler) {
  std::lock_guard lock(mutex_);
  onInvalidated_ = std::move(handler);
}

void HelperClientConnection::poke() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof(one));
}

bool HelperClientConnection::readOne(std::chrono::nanoseconds spin) {
  Frame frame;
  if (frames_.read(fd_, frame, spin) != HelperWire::ReadStatus::frame) return false;
  if (frame.kind == FrameKind::event) {
    EventHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = onEvent_;
    }
    if (!handler) return true;
    try {
      handler(HelperProtocol::decodeEvent(frame.payload));
    } catch (const HelperProtocol::CodingError&) {
      // An event the app must refuse is dropped; the connection stays.
    }
    return true;
  }
  if (frame.kind != FrameKind::helloReply && frame.kind != FrameKind::performReply) return false;  // not for the app
  RawReply reply;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(frame.id);
    if (found == pending_.end()) return true;  // an answer to nothing asked: ignored
    reply = std::move(found->second);
    pending_.erase(found);
  }
  reply(std::move(frame.payload));
  return true;
}

void HelperClientConnection::backgroundLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (ended_) return;
    // While callers read, look again now and then rather than being woken by each of them.
    if (reader_ != Reader::none || callersWaiting_ > 0) {
      idle_.wait_for(lock, callerLinger);
      continue;
    }
    const auto since = std::chrono::steady_clock::now() - lastCallerRead_;
    if (since < callerLinger) {
      idle_.wait_for(lock, callerLinger - since);
      continue;
    }
    reader_ = Reader::background;
    lock.unlock();
    pollfd ready[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    bool alive = true;
    // A frame that arrived with the last one is already here: the socket may have nothing more.
    const int count = frames_.hasBuffered() ? 0 : ::poll(ready, 2, -1);
    if (count == 0) {
      alive = readOne();
    } else if (count < 0 && errno != EINTR) {
      alive = false;
    } else if (count > 0 && (ready[1].revents & POLLIN)) {
      // A caller wants to read: give the socket up.
      std::uint64_t drained = 0;
      [[maybe_unused]] const auto got = ::read(wakeFd_, &drained, sizeof(drained));
    } else if (count > 0 && ready[0].revents != 0) {
      alive = readOne();
    }
    lock.lock();
    reader_ = Reader::none;
    changed_.notify_all();
    if (!alive) {
      lock.unlock();
      end();
      lock.lock();
    }
  }
}

void HelperClientConnection::end() {
  std::map<std::uint64_t, RawReply> pending;
  InvalidationHandler invalidated;
  {
    std::lock_guard lock(mutex_);
    if (ended_) return;
    ended_ = true;
    pending.swap(pending_);
    invalidated = std::move(onInvalidated_);
    changed_.notify_all();
    idle_.notify_all();
  }
  ::shutdown(fd_, SHUT_RDWR);
  poke();
  for (auto& [id, reply] : pending) reply(std::nullopt);
  if (invalidated) invalidated();
}

std::uint64_t HelperClientConnection::send(FrameKind kind, std::string payload, RawReply reply) {
  std::uint64_t id = 0;
  {
    std::unique_lock lock(mutex_);
    if (ended_) {
      lock.unlock();
      reply(std::nullopt);
      return 0;
    }
    id = nextId_++;
    pending_.emplace(id, std::move(reply));
  }
  const std::string bytes = HelperWire::encodeFrame(Frame{kind, id, std::move(payload)});
  bool sent = false;
  {
    std::lock_guard lock(writeMutex_);
    sent = HelperWire::writeAll(fd_, bytes);
  }
  if (!sent) {
    // Whoever reads next sees the broken stream too and answers every pending request.
    ::shutdown(fd_, SHUT_RDWR);
    poke();
    return 0;
  }
  return id;
}

std::optional<std::string> HelperClientConnection::sendAndWait(FrameKind kind, std::string payload) {
  Waiter waiter;
  {
    std::lock_guard lock(mutex_);
    ++callersWaiting_;
  }
  send(kind, std::move(payload), [this, &waiter](std::optional<std::string> data) {
    std::lock_guard lock(mutex_);
    waiter.data = std::move(data);
    waiter.done = true;
    changed_.notify_all();
  });
  std::unique_lock lock(mutex_);
  while (!waiter.done) {
    if (reader_ == Reader::none && !ended_) {
      reader_ = Reader::caller;
      lock.unlock();
      const bool alive = readOne(callerSpin);
      lock.lock();
      reader_ = Reader::none;
      changed_.notify_all();
      if (!alive) {
        lock.unlock();
        end();
        lock.lock();
      }
      continue;
    }
    if (reader_ == Reader::background) poke();
    changed_.wait(lock);
  }
  --callersWaiting_;
  lastCallerRead_ = std::chrono::steady_clock::now();
  return std::move(waiter.data);
}

HelperWire::Handshake HelperClientConnection::hello(std::int64_t clientVersion) {
  const auto data = sendAndWait(FrameKind::hello, HelperWire::encodeVersion(clientVersion));
  if (!data) throw HelperConnectionError("the helper closed the connection before answering the handshake");
  try {
    return HelperWire::Handshake::decode(*data);
  } catch (const DecodingError&) {
    throw HelperConnectionError("the helper's handshake answer is not readable");
  }
}

std::optional<std::string> HelperClientConnection::performData(std::string data) {
  return sendAndWait(FrameKind::perform, std::move(data));
}

bool HelperClientConnection::performData(std::string data, RawReply reply) {
  return send(FrameKind::perform, std::move(data), std::move(reply)) != 0;
}

HelperReply HelperClientConnection::perform(const HelperRequest& request) {
  const auto data = performData(HelperProtocol::encode(request));
  if (!data) return HelperReply::failed(HelperFailure::noReply);
  try {
    return HelperProtocol::decodeReply(*data);
  } catch (const HelperProtocol::CodingError&) {
    return HelperReply::failed(HelperFailure::noReply);
  }
}

void HelperClientConnection::invalidate() {
  ::shutdown(fd_, SHUT_RDWR);
  poke();
}

bool HelperClientConnection::isValid() const {
  std::lock_guard lock(mutex_);
  return !ended_;
}

}  // namespace vidoduro
