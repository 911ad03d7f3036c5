/*
 * Exchanges requests, replies and events with the helper over one transport. send files each reply
 * handler under a new id, and readOne finds it again by the id of the incoming frame. One thread
 * reads at a time, claimed through reader_: callers blocked in sendAndWait read for themselves,
 * and the background thread steps in once they have been quiet for callerLinger. A broken stream
 * leads to end(), which answers whatever is pending with nothing. mutex_ guards the shared state
 * and is released around reads and handlers.
 */
#include "VidoDuro/Protocol/HelperClientConnection.hpp"

#include <cstdlib>

#include "VidoDuro/Support/DecodingError.hpp"

namespace vidoduro {

using HelperWire::Frame;
using HelperWire::FrameKind;

std::shared_ptr<HelperClientConnection> HelperClientConnection::make(
    std::unique_ptr<HelperTransport> transport) {
  if (!transport) throw HelperConnectionError("no transport to the helper");
  std::shared_ptr<HelperClientConnection> connection(
      new HelperClientConnection(std::move(transport)));
  // The thread holds a raw pointer, since a shared one would keep the connection alive for good;
  // the destructor's join keeps the pointer valid.
  connection->background_ = std::thread([raw = connection.get()] { raw->backgroundLoop(); });
  return connection;
}

HelperClientConnection::HelperClientConnection(std::unique_ptr<HelperTransport> transport)
    : transport_(std::move(transport)) {}

HelperClientConnection::~HelperClientConnection() {
  transport_->shutdown();
  // Must precede the join: the background loop returns only once ended_ is set.
  end();
  if (background_.joinable()) {
    // Releasing the last reference inside a handler would leave the reader without its object.
    if (background_.get_id() == std::this_thread::get_id()) std::abort();
    background_.join();
  }
}

void HelperClientConnection::setEventHandler(EventHandler handler) {
  std::lock_guard lock(mutex_);
  onEvent_ = std::move(handler);
}

// Has to be set before the connection ends, because end() takes the handler just once.
void HelperClientConnection::setInvalidationHandler(InvalidationHandler handler) {
  std::lock_guard lock(mutex_);
  onInvalidated_ = std::move(handler);
}

void HelperClientConnection::poke() { transport_->wake(); }

// False means the connection is finished; skipped frames still give true. The caller must hold the
// reader_ claim but not mutex_, which is locked in here.
bool HelperClientConnection::readOne(HelperTransport::Reader reader) {
  Frame frame;
  if (transport_->read(frame, reader) != HelperWire::ReadStatus::frame) return false;
  if (frame.kind == FrameKind::event) {
    EventHandler handler;
    {
      std::lock_guard lock(mutex_);
      // Copied so that it runs unlocked and may itself call setEventHandler or send.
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
  if (frame.kind != FrameKind::helloReply && frame.kind != FrameKind::performReply)
    return false;  // not for the app
  RawReply reply;
  {
    std::lock_guard lock(mutex_);
    auto found = pending_.find(frame.id);
    if (found == pending_.end()) return true;  // an answer to nothing asked: ignored
    reply = std::move(found->second);
    // Removed before the call, so a repeated id or a later end() cannot run the same reply twice.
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
    // Leaves the stream free for a caller sending requests in a row. If the linger were 20 ms and
    // the last read 5 ms ago, this would wait 15 ms and then check everything again.
    const auto since = std::chrono::steady_clock::now() - lastCallerRead_;
    if (since < callerLinger) {
      idle_.wait_for(lock, callerLinger - since);
      continue;
    }
    // Claimed before unlocking, so a caller arriving now pokes this thread instead of reading
    // beside it.
    reader_ = Reader::background;
    lock.unlock();
    bool alive = true;
    // A frame that arrived with the last one is already here: the stream may have nothing more.
    // Woken, a caller wants to read: the stream is given up.
    const auto wait =
        transport_->hasBuffered() ? HelperTransport::Wait::readable : transport_->waitReadable();
    if (wait == HelperTransport::Wait::readable) {
      alive = readOne(HelperTransport::Reader::background);
    } else if (wait == HelperTransport::Wait::failed) {
      alive = false;
    }
    lock.lock();
    reader_ = Reader::none;
    changed_.notify_all();
    if (!alive) {
      lock.unlock();
      // end() locks mutex_ itself, hence the unlock around it; the next round then sees ended_ and
      // returns.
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
    // Taken out under the lock and called after it, because sendAndWait's reply locks mutex_
    // again.
    pending.swap(pending_);
    invalidated = std::move(onInvalidated_);
    changed_.notify_all();
    idle_.notify_all();
  }
  transport_->shutdown();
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
    // Filed before the write, as another thread may read the answer before write returns.
    pending_.emplace(id, std::move(reply));
  }
  const std::string bytes = HelperWire::encodeFrame(Frame{kind, id, std::move(payload)});
  bool sent = false;
  {
    std::lock_guard lock(writeMutex_);
    sent = transport_->write(bytes);
  }
  if (!sent) {
    // Whoever reads next sees the broken stream too and answers every pending request.
    transport_->shutdown();
    poke();
    return 0;
  }
  return id;
}

std::optional<std::string> HelperClientConnection::sendAndWait(FrameKind kind,
                                                               std::string payload) {
  Waiter waiter;
  {
    std::lock_guard lock(mutex_);
    // Counted before sending, so the background loop starts no new read while this caller is about
    // to wait.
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
    // The frame read may answer another caller, who is then woken through changed_. Once ended_ is
    // set, this caller waits for end() to deliver its empty answer.
    if (reader_ == Reader::none && !ended_) {
      reader_ = Reader::caller;
      lock.unlock();
      const bool alive = readOne(HelperTransport::Reader::caller);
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
    // The lock is held from here until the wait begins, so the background thread cannot release
    // its claim and notify unheard in between.
    if (reader_ == Reader::background) poke();
    changed_.wait(lock);
  }
  --callersWaiting_;
  lastCallerRead_ = std::chrono::steady_clock::now();
  return std::move(waiter.data);
}

HelperWire::Handshake HelperClientConnection::hello(std::int64_t clientVersion) {
  const auto data = sendAndWait(FrameKind::hello, HelperWire::encodeVersion(clientVersion));
  if (!data)
    throw HelperConnectionError("the helper closed the connection before answering the handshake");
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
  // On false the reply handler still gets its empty answer, at once or when a reader ends the
  // connection.
  return send(FrameKind::perform, std::move(data), std::move(reply)) != 0;
}

HelperReply HelperClientConnection::perform(const HelperRequest& request) {
  const auto data = performData(HelperProtocol::encode(request));
  // A closed connection and an unreadable answer both become noReply, whereas hello throws for
  // either.
  if (!data) return HelperReply::failed(HelperFailure::noReply);
  try {
    return HelperProtocol::decodeReply(*data);
  } catch (const HelperProtocol::CodingError&) {
    return HelperReply::failed(HelperFailure::noReply);
  }
}

// Does not call end() itself: the thread that next finds the stream shut does, so isValid may stay
// true for a moment.
void HelperClientConnection::invalidate() {
  transport_->shutdown();
  poke();
}

bool HelperClientConnection::isValid() const {
  std::lock_guard lock(mutex_);
  return !ended_;
}

}  // namespace vidoduro
