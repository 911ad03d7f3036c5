// Feeds bytes over a socket pair to both ends of the helper's wire: the helper's frame reader
// (and the decoders of what a client may send), then the app's connection waiting for its
// handshake answer. Nothing but the documented statuses and errors may come out; a hello or
// handshake that decodes must encode and decode back equal.
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Platform/IPC/FrameStream.hpp"
#include "Platform/IPC/HelperSocket.hpp"
#include "VidoDuro/Protocol/HelperClientConnection.hpp"
#include "VidoDuro/Protocol/HelperFrame.hpp"
#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace {

namespace wire = vidoduro::HelperWire;
using platform::ipc::UniqueFd;

struct Pair {
  UniqueFd near, far;
  Pair() {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
    near.reset(fds[0]);
    far.reset(fds[1]);
  }
};

void asTheHelper(std::string_view bytes) {
  Pair pair;
  if (!platform::ipc::writeAll(pair.far.get(), bytes)) std::abort();
  ::shutdown(pair.far.get(), SHUT_WR);
  platform::ipc::FrameStream frames(wire::maxPayloadToHelper);
  wire::Frame frame;
  while (frames.read(pair.near.get(), frame) == wire::ReadStatus::frame) {
    if (frame.payload.size() > wire::maxPayloadToHelper) std::abort();
    switch (frame.kind) {
      case wire::FrameKind::hello:
        if (const auto version = wire::decodeVersion(frame.payload)) {
          if (wire::decodeVersion(wire::encodeVersion(*version)) != version) std::abort();
        }
        break;
      case wire::FrameKind::perform:
        try {
          vidoduro::HelperProtocol::decodeRequest(frame.payload);
        } catch (const vidoduro::HelperProtocol::CodingError&) {
        }
        break;
      default:
        break;
    }
  }
}

void asTheApp(std::string_view bytes) {
  Pair pair;
  if (!platform::ipc::writeAll(pair.far.get(), bytes)) std::abort();
  ::shutdown(pair.far.get(), SHUT_WR);
  UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  auto connection =
      vidoduro::HelperClientConnection::make(std::make_unique<platform::ipc::SocketTransport>(
          std::move(pair.near), std::move(wake), wire::maxPayloadToClient));
  connection->setEventHandler([](const vidoduro::HelperEvent&) {});
  try {
    const auto answer = connection->hello();
    if (wire::Handshake::decode(answer.encode()) != answer) std::abort();
  } catch (const vidoduro::HelperConnectionError&) {
  }
  connection->invalidate();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  asTheHelper(bytes);
  asTheApp(bytes);
  return 0;
}
