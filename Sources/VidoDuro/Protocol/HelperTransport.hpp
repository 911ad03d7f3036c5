#pragma once

#include <string_view>

#include "VidoDuro/Protocol/HelperFrame.hpp"

namespace vidoduro {

// The stream under one client connection to the helper: frames in, bytes out, and a way to wake
// a reader that waits. The connection serialises reads itself (one reader at a time) and writes
// (one writer at a time); `wake` and `shutdown` may come from any thread at any moment.
class HelperTransport {
 public:
  virtual ~HelperTransport() = default;

  // Who reads: a caller waiting for its own reply, which a transport may serve by looking for
  // data a little while before it sleeps, or the connection's own thread between such waits.
  enum class Reader { caller, background };
  // Reads the next frame, blocking until it is whole or the stream ends.
  virtual HelperWire::ReadStatus read(HelperWire::Frame& out, Reader reader) = 0;
  // True when `read` can answer from what already arrived.
  virtual bool hasBuffered() const = 0;

  enum class Wait { readable, woken, failed };
  // Blocks until data (or the end of the stream) arrives, or `wake` is called.
  virtual Wait waitReadable() = 0;
  // Ends one `waitReadable`, now or the next time it is called.
  virtual void wake() = 0;

  // Writes all bytes; false on any error.
  virtual bool write(std::string_view bytes) = 0;
  // Ends the stream both ways: reads answer its end, writes fail.
  virtual void shutdown() = 0;
};

}  // namespace vidoduro
