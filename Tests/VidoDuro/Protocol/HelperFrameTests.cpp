/*
 * Checks the binary framing between client and helper: a big-endian length, a kind byte, an
 * eight-byte id and a payload. Most decoder tests go through feed, which asks the decoder for a
 * frame, copies bytes into the space it offers and reports the count, in that order, until the
 * input ends or a fault comes back. Streams are cut into pieces of different sizes because the
 * results must not depend on how the bytes arrive. The last tests cover the size bounds, the
 * version payload and the JSON handshake.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "VidoDuro/Protocol/HelperFrame.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace wire = vidoduro::HelperWire;
using Result = wire::FrameDecoder::Result;

namespace {

// Feeds `bytes` in pieces of at most `piece` bytes, taking frames out as they complete; stops at
// the first fault. Answers the frames and the last result.
Result feed(wire::FrameDecoder& decoder, const std::string& bytes, std::size_t piece,
            std::vector<wire::Frame>& frames) {
  std::size_t at = 0;
  for (;;) {
    wire::Frame frame;
    // Asking before any bytes are offered drains frames already in the buffer and gives an empty
    // input a result too.
    const Result result = decoder.next(frame);
    if (result == Result::frame) {
      frames.push_back(std::move(frame));
      continue;
    }
    if (result != Result::incomplete || at == bytes.size()) return result;
    std::size_t room = 0;
    char* space = decoder.space(room);
    // Three limits keep the copy inside the offered space and the input. Both piece and room must
    // be above zero, or the position would stand still and the loop would not end.
    const std::size_t count = std::min({room, piece, bytes.size() - at});
    std::memcpy(space, bytes.data() + at, count);
    decoder.received(count);
    at += count;
  }
}

// Builds a length without encodeFrame, so tests can state one that disagrees with the bytes after
// it. The high byte goes first: 11 becomes 00 00 00 0B.
std::string lengthPrefix(std::uint32_t length) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<char>((length >> shift) & 0xFF));
  return out;
}

}  // namespace

TEST(HelperWireFrame, RoundTripsEveryKindWithItsIdAndPayload) {
  for (auto kind : {wire::FrameKind::hello, wire::FrameKind::helloReply, wire::FrameKind::perform,
                    wire::FrameKind::performReply, wire::FrameKind::event}) {
    SCOPED_TRACE(static_cast<int>(kind));
    // The explicit 13 counts 11 characters of JSON, a zero byte and an x; without it the string
    // would stop at the zero byte. The id has eight different bytes, so a swapped or dropped one
    // shows.
    const wire::Frame sent{kind, 0x0102030405060708ull, std::string("{\"done\":{}}\0x", 13)};
    wire::FrameDecoder decoder(100);
    std::vector<wire::Frame> got;
    EXPECT_EQ(feed(decoder, wire::encodeFrame(sent), 1 << 20, got), Result::incomplete);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], sent);
    EXPECT_FALSE(decoder.inFrame());
  }
}

TEST(HelperWireFrame, HeaderIsBigEndianLengthKindAndId) {
  const auto bytes = wire::encodeFrame({wire::FrameKind::perform, 258, "ab"});
  ASSERT_EQ(bytes.size(), 4u + 9u + 2u);
  // The length leaves itself out: 1 kind byte + 8 id bytes + 2 payload bytes = 11. The id fills
  // bytes 5 to 12, so 258, which is 0x0102, shows as 1 and 2 in the last two.
  EXPECT_EQ(bytes.substr(0, 4), lengthPrefix(11));
  EXPECT_EQ(bytes[4], 3);
  EXPECT_EQ(static_cast<unsigned char>(bytes[11]), 1);
  EXPECT_EQ(static_cast<unsigned char>(bytes[12]), 2);
  EXPECT_EQ(bytes.substr(13), "ab");
}

TEST(HelperWireFrameDecoder, RefusesBadStreams) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t maxPayload;
    Result expected;
    bool inFrame;  // bytes of an unfinished frame are left
  };
  // The frame has 4 + 9 + 64 = 77 bytes with its payload from byte 13, so cuts at 2, 8 and 40 end
  // inside the length, the header and the payload.
  const std::string good = wire::encodeFrame({wire::FrameKind::perform, 1, std::string(64, 'x')});
  // The bound applies to the payload alone: 64 passes although the stated length is 73. A stated
  // length under 9 cannot hold the kind and the id, so it is malformed.
  const Case cases[] = {
      {"nothing", "", 100, Result::incomplete, false},
      {"end inside the length", good.substr(0, 2), 100, Result::incomplete, true},
      {"end inside the header", good.substr(0, 8), 100, Result::incomplete, true},
      {"end inside the payload", good.substr(0, 40), 100, Result::incomplete, true},
      {"payload one above the bound", good, 63, Result::oversized, true},
      {"payload exactly the bound", good, 64, Result::incomplete, false},
      // A hostile length must be refused from the header alone, never allocated.
      {"hostile length", lengthPrefix(0xFFFFFFFFu) + std::string(9, '\3'), wire::maxPayloadToClient,
       Result::oversized, true},
      {"length below a header", lengthPrefix(8) + std::string(8, '\3'), 100, Result::malformed,
       true},
      {"unknown kind", lengthPrefix(9) + std::string(1, '\x09') + std::string(8, '\0'), 100,
       Result::malformed, true},
      {"kind zero", lengthPrefix(9) + std::string(9, '\0'), 100, Result::malformed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{1} << 20}) {
      SCOPED_TRACE(piece);
      wire::FrameDecoder decoder(c.maxPayload);
      std::vector<wire::Frame> frames;
      EXPECT_EQ(feed(decoder, c.bytes, piece, frames), c.expected);
      EXPECT_EQ(decoder.inFrame(), c.inFrame);
      std::size_t room = 0;
      decoder.space(room);
      EXPECT_LE(room, 64u * 1024) << "the buffer grew for a length it refused";
    }
  }
}

TEST(HelperWireFrameDecoder, HandsOutFramesThatArriveTogetherOrInPieces) {
  const std::vector<wire::Frame> frames = {
      {wire::FrameKind::perform, 1, "{}"},
      {wire::FrameKind::hello, 2, ""},
      {wire::FrameKind::perform, 3, std::string(40000, 'p')},  // larger than the first buffer
      {wire::FrameKind::event, 4, "e"},
  };
  std::string stream;
  for (const auto& frame : frames) stream += wire::encodeFrame(frame);
  // The stream has 15 + 13 + 40013 + 14 = 40055 bytes. Pieces of 7 cut the 13-byte headers at
  // shifting places.
  for (const std::size_t piece :
       {stream.size(), std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(piece);
    wire::FrameDecoder decoder(64 * 1024);
    std::vector<wire::Frame> got;
    EXPECT_EQ(feed(decoder, stream, piece, got), Result::incomplete);
    EXPECT_EQ(got, frames);
    EXPECT_FALSE(decoder.inFrame());
  }
}

TEST(HelperWireFrameDecoder, KnowsWhenTheNextFrameIsAlreadyBuffered) {
  wire::FrameDecoder decoder(100);
  EXPECT_FALSE(decoder.hasBuffered());
  const std::string both = wire::encodeFrame({wire::FrameKind::event, 1, "a"}) +
                           wire::encodeFrame({wire::FrameKind::event, 2, "b"});
  std::size_t room = 0;
  char* space = decoder.space(room);
  // Must hold before the copy below, which would otherwise write past the offered space.
  ASSERT_GE(room, both.size());
  std::memcpy(space, both.data(), both.size());
  decoder.received(both.size());
  wire::Frame got;
  ASSERT_EQ(decoder.next(got), Result::frame);
  // Both frames came in with one received call, so the second can be taken without feeding more
  // bytes.
  EXPECT_TRUE(decoder.hasBuffered());
  ASSERT_EQ(decoder.next(got), Result::frame);
  EXPECT_EQ(got.id, 2u);
  EXPECT_FALSE(decoder.hasBuffered());
}

TEST(HelperWireFrame, BoundsLeaveRoomForOversizedRequestsAndTheLargestReply) {
  EXPECT_GT(wire::maxPayloadToHelper, vidoduro::HelperProtocol::maxRequestBytes);
  // Greater and an exact multiple means at least twice the request limit, so a request slightly
  // too long still fits in a frame and can be refused by HelperProtocol as tooLarge.
  EXPECT_EQ(wire::maxPayloadToHelper % vidoduro::HelperProtocol::maxRequestBytes, 0u);
  EXPECT_EQ(wire::maxPayloadToClient, vidoduro::HelperProtocol::maxReplyBytes);
}

TEST(HelperWireFrame, VersionPayloadIsEightBytes) {
  for (std::int64_t version :
       {std::int64_t{0}, std::int64_t{2}, std::int64_t{-1}, std::int64_t{1} << 40}) {
    // Zero must come back as a held value, not as an empty answer. The value 1 << 40 needs more
    // than 32 bits, and -1 checks the sign.
    EXPECT_EQ(wire::decodeVersion(wire::encodeVersion(version)), version);
  }
  EXPECT_FALSE(wire::decodeVersion("1234567"));
  EXPECT_FALSE(wire::decodeVersion("123456789"));
}

TEST(HelperWireHandshake, RoundTripsAndRefusesOtherShapes) {
  const wire::Handshake answer{5, {"badges", "windowList"}, {"screenRecording"}};
  EXPECT_EQ(
      answer.encode(),
      R"({"version":5,"operations":["badges","windowList"],"missingPermissions":["screenRecording"]})");
  EXPECT_EQ(wire::Handshake::decode(answer.encode()), answer);
  // The missingPermissions key is required; leaving it out throws just as text that is not JSON
  // does.
  EXPECT_THROW(wire::Handshake::decode(R"({"version":5,"operations":[]})"),
               vidoduro::DecodingError);
  EXPECT_THROW(wire::Handshake::decode("not json"), vidoduro::DecodingError);
}
