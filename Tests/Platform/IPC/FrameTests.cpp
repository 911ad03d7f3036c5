/*
 * Checks the framing that carries helper messages over a stream socket, along with the handshake,
 * the version payload and the socket's location. A frame is a four-byte length, one kind byte, an
 * eight-byte id and the payload, where the length counts all that follows it. Frames are written
 * into one end of a socket pair and read from the other, either with exact reads by readFrame or
 * through the buffering FrameReader. Bad input comes back as a ReadStatus, while a bad handshake
 * throws DecodingError.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VidoDuro/Protocol/HelperClientConnection.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace wire = vidoduro::HelperWire;

namespace {

// Index 0 is the writing end and index 1 the reading end throughout these tests. The destructor
// closes whatever is still open.
struct SocketPair {
  int fds[2] = {-1, -1};
  SocketPair() { ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds); }
  ~SocketPair() {
    if (fds[0] >= 0) ::close(fds[0]);
    if (fds[1] >= 0) ::close(fds[1]);
  }
  void closeWriter() {
    ::close(fds[0]);
    // Marks the end as closed so that the destructor does not close the number again, when it
    // might already belong to another descriptor.
    fds[0] = -1;
  }
};

// Builds the big-endian length by hand, highest byte first, so the checks do not rely on the
// encoder under test. A length of 11 gives the bytes 00 00 00 0B.
std::string lengthPrefix(std::uint32_t length) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
  return out;
}

}  // namespace

TEST(HelperWireFrame, RoundTripsEveryKindWithItsIdAndPayload) {
  for (auto kind : {wire::FrameKind::hello, wire::FrameKind::helloReply, wire::FrameKind::perform,
                    wire::FrameKind::performReply, wire::FrameKind::event}) {
    SCOPED_TRACE(static_cast<int>(kind));
    SocketPair pair;
    // The id has a different value in each byte, so a swapped order would show. The payload
    // contains a zero byte, and the length of 13 keeps it and the x after it, which proves that
    // payloads are not treated as C strings.
    const wire::Frame sent{kind, 0x0102030405060708ull, std::string("{\"done\":{}}\0x", 13)};
    ASSERT_TRUE(wire::writeAll(pair.fds[0], wire::encodeFrame(sent)));
    wire::Frame got;
    ASSERT_EQ(wire::readFrame(pair.fds[1], 100, got), wire::ReadStatus::frame);
    EXPECT_EQ(got, sent);
  }
}

TEST(HelperWireFrame, HeaderIsBigEndianLengthKindAndId) {
  const auto bytes = wire::encodeFrame({wire::FrameKind::perform, 258, "ab"});
  ASSERT_EQ(bytes.size(), 4u + 9u + 2u);
  // The length is 11: one kind byte, eight id bytes and two payload bytes. The four length bytes
  // are not counted.
  EXPECT_EQ(bytes.substr(0, 4), lengthPrefix(11));
  EXPECT_EQ(bytes[4], 3);
  // The id fills bytes 5 to 12. Since 258 is 0x0102, its last two bytes are 1 and 2.
  EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 2);
  EXPECT_EQ(bytes.substr(13), "ab");
}

TEST(HelperWireFrame, ReadRefusesBadStreams) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t maxPayload;
    wire::ReadStatus expected;
  };
  const std::string good = wire::encodeFrame({wire::FrameKind::perform, 1, std::string(64, 'x')});
  // The complete frame has 77 bytes: 4 for the length, 9 for kind and id, 64 for the payload.
  // Cutting it at 2, 8 and 40 therefore ends inside each of the three parts. The size bound
  // applies to the payload alone, so 64 passes at a bound of 64 and fails at 63. A length under 9
  // cannot even hold kind and id and is malformed.
  const Case cases[] = {
      {"clean end", "", 100, wire::ReadStatus::closed},
      {"end inside the length", good.substr(0, 2), 100, wire::ReadStatus::truncated},
      {"end inside the header", good.substr(0, 8), 100, wire::ReadStatus::truncated},
      {"end inside the payload", good.substr(0, 40), 100, wire::ReadStatus::truncated},
      {"payload one above the bound", good, 63, wire::ReadStatus::oversized},
      {"payload exactly the bound", good, 64, wire::ReadStatus::frame},
      // A hostile length must be refused from the header alone, never allocated.
      {"hostile length", lengthPrefix(0xFFFFFFFFu) + std::string(9, '\3'), wire::maxPayloadToClient,
       wire::ReadStatus::oversized},
      {"length below a header", lengthPrefix(8) + std::string(8, '\3'), 100, wire::ReadStatus::malformed},
      {"unknown kind", lengthPrefix(9) + std::string(1, '\x09') + std::string(8, '\0'), 100, wire::ReadStatus::malformed},
      {"kind zero", lengthPrefix(9) + std::string(9, '\0'), 100, wire::ReadStatus::malformed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways of reading must agree on each stream, so that callers can switch between them.
    for (const bool buffered : {false, true}) {
      SCOPED_TRACE(buffered ? "buffered reader" : "exact reads");
      SocketPair pair;
      ASSERT_TRUE(wire::writeAll(pair.fds[0], c.bytes));
      // Closing the writing end lets the reader see the end of the stream; with it open, a cut-off
      // frame would make the read wait for more bytes.
      pair.closeWriter();
      wire::Frame got;
      wire::FrameReader reader(c.maxPayload);
      EXPECT_EQ(buffered ? reader.read(pair.fds[1], got) : wire::readFrame(pair.fds[1], c.maxPayload, got), c.expected);
    }
  }
}

TEST(HelperWireFrameReader, HandsOutFramesThatArriveTogetherOrInPieces) {
  const std::vector<wire::Frame> frames = {
      {wire::FrameKind::perform, 1, "{}"},
      {wire::FrameKind::hello, 2, ""},
      {wire::FrameKind::perform, 3, std::string(40000, 'p')},  // larger than the first buffer
      {wire::FrameKind::event, 4, "e"},
  };
  std::string stream;
  for (const auto& frame : frames) stream += wire::encodeFrame(frame);

  // The piece sizes cover the whole stream at once, single bytes, cuts that fall inside headers,
  // and larger blocks.
  for (const std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    SocketPair pair;
    // Writing happens on a second thread because the stream may exceed what the socket holds, and
    // a single thread would then block in the write with nobody reading.
    std::thread writer([&] {
      for (std::size_t at = 0; at < stream.size(); at += piece) wire::writeAll(pair.fds[0], stream.substr(at, piece));
      pair.closeWriter();
    });
    wire::FrameReader reader(64 * 1024);
    for (const auto& expected : frames) {
      wire::Frame got;
      ASSERT_EQ(reader.read(pair.fds[1], got), wire::ReadStatus::frame);
      EXPECT_EQ(got, expected);
    }
    wire::Frame after;
    // After the last frame the end of the stream falls on a frame boundary, so it counts as closed
    // and not as truncated.
    EXPECT_EQ(reader.read(pair.fds[1], after), wire::ReadStatus::closed);
    writer.join();
  }
}

TEST(HelperWireFrameReader, KnowsWhenTheNextFrameIsAlreadyBuffered) {
  SocketPair pair;
  // Both frames go out in a single write, so the reader's first read can pick up the two together.
  ASSERT_TRUE(wire::writeAll(pair.fds[0], wire::encodeFrame({wire::FrameKind::event, 1, "a"}) +
                                              wire::encodeFrame({wire::FrameKind::event, 2, "b"})));
  wire::FrameReader reader(100);
  EXPECT_FALSE(reader.hasBuffered());
  wire::Frame got;
  ASSERT_EQ(reader.read(pair.fds[1], got), wire::ReadStatus::frame);
  EXPECT_TRUE(reader.hasBuffered());  // both came with one read
  ASSERT_EQ(reader.read(pair.fds[1], got), wire::ReadStatus::frame);
  EXPECT_EQ(got.id, 2u);
  EXPECT_FALSE(reader.hasBuffered());
}

TEST(HelperWireFrame, BoundsLeaveRoomForOversizedRequestsAndTheLargestReply) {
  EXPECT_GT(wire::maxPayloadToHelper, vidoduro::HelperProtocol::maxRequestBytes);
  // Together with the check above, this makes the bound at least twice the largest request, so a
  // request somewhat over the limit still arrives as a whole frame and is not cut off by the
  // framing.
  EXPECT_EQ(wire::maxPayloadToHelper % vidoduro::HelperProtocol::maxRequestBytes, 0u);
  EXPECT_EQ(wire::maxPayloadToClient, vidoduro::HelperProtocol::maxReplyBytes);
}

TEST(HelperWireFrame, VersionPayloadIsEightBytes) {
  // The value -1 checks that the sign survives, and 1 << 40 that more than 32 bits are carried.
  for (std::int64_t version : {std::int64_t{0}, std::int64_t{2}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    EXPECT_EQ(wire::decodeVersion(wire::encodeVersion(version)), version);
  }
  // Seven and nine bytes are both refused: the size must match exactly, with no padding and no
  // ignored rest.
  EXPECT_FALSE(wire::decodeVersion("1234567"));
  EXPECT_FALSE(wire::decodeVersion("123456789"));
}

TEST(HelperWireHandshake, RoundTripsAndRefusesOtherShapes) {
  const wire::Handshake answer{5, {"badges", "windowList"}, {"screenRecording"}};
  // The exact text is compared, so the order of the fields is fixed as well as their names.
  EXPECT_EQ(answer.encode(), R"({"version":5,"operations":["badges","windowList"],"missingPermissions":["screenRecording"]})");
  EXPECT_EQ(wire::Handshake::decode(answer.encode()), answer);
  // The list of missing permissions is required; leaving it out is an error and does not count as
  // an empty list.
  EXPECT_THROW(wire::Handshake::decode(R"({"version":5,"operations":[]})"), vidoduro::DecodingError);
  EXPECT_THROW(wire::Handshake::decode("not json"), vidoduro::DecodingError);
}

TEST(HelperWireSocket, FolderFollowsTheEnvironment) {
  const char* savedMoved = std::getenv("QUAYMATE_SOCKET_DIR");
  // The value is copied before setenv runs, because changing the variable can invalidate the
  // pointer from getenv. Later the pointer serves just to tell whether the variable was set.
  const std::string moved = savedMoved ? savedMoved : "";
  ::setenv("QUAYMATE_SOCKET_DIR", "/tmp/somewhere", 1);
  EXPECT_EQ(wire::socketFolder(), "/tmp/somewhere");
  EXPECT_EQ(wire::socketPath(), "/tmp/somewhere/ZQ7TW3KX0B.com.Orvell.Pelmora.helper");
  ::unsetenv("QUAYMATE_SOCKET_DIR");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Without the override the runtime folder is used. If that is unset or empty, the folder lies
  // under /tmp and carries the effective user id, which keeps users apart.
  if (runtime && *runtime) {
    EXPECT_EQ(wire::socketFolder(), runtime);
  } else {
    EXPECT_EQ(wire::socketFolder(), "/tmp/quaymate-" + std::to_string(::geteuid()));
  }
  // Puts the earlier value back, since the environment is shared with the other tests in this
  // process.
  if (savedMoved) ::setenv("QUAYMATE_SOCKET_DIR", moved.c_str(), 1);
}
