/*
 * Turns a byte stream into frames and writes bytes out in full. A read asks the decoder first and
 * receives from the socket only while the frame is incomplete, so bytes left over from one receive
 * can answer later reads. The receive times persist between calls, so a frame's deadline counts
 * from its first bytes, not from the call.
 */
#include "Platform/IPC/FrameStream.hpp"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform::ipc {

using Decoder = vidoduro::HelperWire::FrameDecoder;

ReadStatus FrameStream::read(int fd, Frame& out, std::chrono::nanoseconds spin) {
  using Clock = std::chrono::steady_clock;
  const auto spinUntil = spin.count() > 0 ? Clock::now() + spin : Clock::time_point{};
  for (;;) {
    switch (decoder_.next(out)) {
      case Decoder::Result::frame:
        // Bytes of the next frame that came with this one started it when they arrived.
        if (decoder_.inFrame()) frameBegan_ = lastReceive_;
        return ReadStatus::frame;
      case Decoder::Result::oversized:
        return ReadStatus::oversized;
      case Decoder::Result::malformed:
        return ReadStatus::malformed;
      case Decoder::Result::incomplete:
        break;
    }
    const bool spinning = spin.count() > 0 && Clock::now() < spinUntil;
    if (!spinning && deadline_.count() > 0 && decoder_.inFrame()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          frameBegan_ + deadline_ - Clock::now());
      if (left.count() <= 0) return ReadStatus::timedOut;
      pollfd entry{fd, POLLIN, 0};
      // The cast rounds down, so one is added to keep poll from waking early: 2.7 ms left becomes
      // 2, and poll waits 3.
      const int ready = ::poll(&entry, 1, static_cast<int>(left.count()) + 1);
      if (ready == 0) continue;  // the deadline is judged at the top of the next round
      if (ready < 0 && errno != EINTR) return ReadStatus::failed;
      if (ready < 0) continue;
    }
    std::size_t room = 0;
    char* space = decoder_.space(room);
    // Noted before the decoder takes the bytes, since only the first bytes of a frame start its
    // clock.
    const bool wasInFrame = decoder_.inFrame();
    const ssize_t n = ::recv(fd, space, room, spinning ? MSG_DONTWAIT : 0);
    if (n > 0) {
      lastReceive_ = Clock::now();
      if (!wasInFrame) frameBegan_ = lastReceive_;
      decoder_.received(static_cast<std::size_t>(n));
      continue;
    }
    if (n == 0) return decoder_.inFrame() ? ReadStatus::truncated : ReadStatus::closed;
    if (errno == EINTR || (spinning && (errno == EAGAIN || errno == EWOULDBLOCK))) continue;
    return ReadStatus::failed;
  }
}

bool writeAll(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A send may take fewer bytes than offered: if 4 of 10 go, the next round offers the last 6.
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

}  // namespace platform::ipc
