#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

#include "VidoDuro/Protocol/HelperFrame.hpp"

namespace platform::ipc {

using vidoduro::HelperWire::Frame;
using vidoduro::HelperWire::FrameKind;
using vidoduro::HelperWire::ReadStatus;

// Reads frames from one blocking stream socket through a buffer: a message usually arrives with
// one system call, and frames that came together are handed out without another. One reader per
// stream, used by one thread at a time.
class FrameStream {
 public:
  // `frameDeadline`: how long a frame that has begun to arrive may take to finish before the read
  // answers timedOut; zero waits for ever. Time between frames never counts.
  explicit FrameStream(std::size_t maxPayload, std::chrono::nanoseconds frameDeadline = {})
      : decoder_(maxPayload), deadline_(frameDeadline) {}

  // `spin`: for this long, look for data without sleeping before blocking. A reply that comes
  // within it is taken without the scheduler's wake-up of a sleeping thread, which costs more
  // than a short answer itself.
  ReadStatus read(int fd, Frame& out, std::chrono::nanoseconds spin = {});
  // True when the next read can answer from the buffer alone (a whole frame or a fault in it).
  bool hasBuffered() const { return decoder_.hasBuffered(); }

 private:
  vidoduro::HelperWire::FrameDecoder decoder_;
  std::chrono::nanoseconds deadline_;
  std::chrono::steady_clock::time_point frameBegan_{};
  std::chrono::steady_clock::time_point lastReceive_{};
};

// Writes all bytes, retrying on interruption; false on any error. Never raises SIGPIPE.
bool writeAll(int fd, std::string_view bytes);

}  // namespace platform::ipc
