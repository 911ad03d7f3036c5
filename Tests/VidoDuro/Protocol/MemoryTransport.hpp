/*
 * Lets protocol code run against a byte stream held in memory instead of a real connection.
 * Whoever holds the same MemoryStream can play the helper by adding to toClient, taking from
 * toHelper and setting helperGone. Incoming bytes move from the stream into the frame decoder,
 * which hands out one frame per read.
 */
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "VidoDuro/Protocol/HelperFrame.hpp"
#include "VidoDuro/Protocol/HelperTransport.hpp"

namespace protocoltest {

// Both directions of one in-memory stream and the flags of its ends.
struct MemoryStream {
  // Guards all the members below. Change them under this lock and notify afterwards, or a blocked
  // read or waitReadable may sleep on.
  std::mutex mutex;
  std::condition_variable changed;
  std::string toClient, toHelper;
  bool helperGone = false;  // the helper's end closed: the client reads the end after what is left
  bool shut = false;        // the client shut its transport down
  // Set by wake and cleared whenever waitReadable returns; read ignores it.
  bool woken = false;
};

// The client's end: a HelperTransport over a MemoryStream.
class MemoryTransport final : public vidoduro::HelperTransport {
 public:
  explicit MemoryTransport(std::shared_ptr<MemoryStream> stream)
      : stream_(std::move(stream)), decoder_(vidoduro::HelperWire::maxPayloadToClient) {}

  vidoduro::HelperWire::ReadStatus read(vidoduro::HelperWire::Frame& out, Reader) override {
    using Result = vidoduro::HelperWire::FrameDecoder::Result;
    using Status = vidoduro::HelperWire::ReadStatus;
    for (;;) {
      // The decoder is asked first because one chunk may have brought several frames; the stream
      // is waited on only when no full frame is left.
      switch (decoder_.next(out)) {
        case Result::frame:
          return Status::frame;
        case Result::oversized:
          return Status::oversized;
        case Result::malformed:
          return Status::malformed;
        case Result::incomplete:
          break;
      }
      std::unique_lock lock(stream_->mutex);
      stream_->changed.wait(
          lock, [&] { return !stream_->toClient.empty() || stream_->helperGone || stream_->shut; });
      // A shutdown wins over bytes still queued, whereas helperGone counts only once toClient is
      // empty.
      if (stream_->shut) return Status::failed;
      // An end in the middle of a frame is truncated, an end between frames is closed.
      if (stream_->toClient.empty()) return decoder_.inFrame() ? Status::truncated : Status::closed;
      std::size_t room = 0;
      char* space = decoder_.space(room);
      // Takes only what fits; the rest stays queued for the next round.
      const std::size_t count = std::min(room, stream_->toClient.size());
      std::memcpy(space, stream_->toClient.data(), count);
      decoder_.received(count);
      stream_->toClient.erase(0, count);
    }
  }
  bool hasBuffered() const override { return decoder_.hasBuffered(); }
  Wait waitReadable() override {
    std::unique_lock lock(stream_->mutex);
    stream_->changed.wait(lock, [&] {
      return !stream_->toClient.empty() || stream_->helperGone || stream_->shut || stream_->woken;
    });
    // A wake is reported only when there is nothing to read. Closing and shutdown count as
    // readable, so the caller learns of them from read.
    if (stream_->woken && stream_->toClient.empty() && !stream_->helperGone && !stream_->shut) {
      stream_->woken = false;
      return Wait::woken;
    }
    stream_->woken = false;
    return Wait::readable;
  }
  void wake() override {
    std::lock_guard lock(stream_->mutex);
    stream_->woken = true;
    stream_->changed.notify_all();
  }
  bool write(std::string_view bytes) override {
    std::lock_guard lock(stream_->mutex);
    // Fails without queuing anything once either end is closed.
    if (stream_->shut || stream_->helperGone) return false;
    stream_->toHelper.append(bytes);
    stream_->changed.notify_all();
    return true;
  }
  void shutdown() override {
    std::lock_guard lock(stream_->mutex);
    stream_->shut = true;
    stream_->changed.notify_all();
  }

 private:
  std::shared_ptr<MemoryStream> stream_;
  vidoduro::HelperWire::FrameDecoder decoder_;
};

}  // namespace protocoltest
