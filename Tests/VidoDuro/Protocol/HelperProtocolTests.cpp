/*
 * Pins the protocol's version numbers, names and size limits, and how its decoders report failure.
 * The limit tests pad small valid messages to the exact limit and one byte beyond it, then use
 * failureOf to turn the thrown CodingError into a value that can be compared. The size check has
 * to come before parsing, so oversized input reports tooLarge whatever it contains.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>

#include "VidoDuro/Protocol/HelperProtocol.hpp"

namespace vidoduro {
namespace {

using CodingError = HelperProtocol::CodingError;

TEST(HelperProtocolNames, VersionsAndIdentifiers) {
  EXPECT_EQ(HelperProtocol::version, 5);
  EXPECT_EQ(HelperProtocol::oldestClientVersion, 2);
  EXPECT_EQ(HelperProtocol::helperBundleIdentifier, "com.Orvell.Pelmora.Helper");
  EXPECT_EQ(HelperProtocol::maxWatchedApps, 128u);
  EXPECT_EQ(HelperProtocol::appGroup("ABC"), "ABC.com.Orvell.Pelmora");
  EXPECT_EQ(HelperProtocol::appGroup(""), ".com.Orvell.Pelmora");
  EXPECT_EQ(HelperProtocol::machServiceName(""), ".com.Orvell.Pelmora.helper");
  EXPECT_EQ(HelperProtocol::machServiceName("ZQ7TW3KX0B"), "ZQ7TW3KX0B.com.Orvell.Pelmora.helper");
}

TEST(HelperProtocolCodingError, IsAnErrorWithComparableCases) {
  static_assert(std::is_base_of_v<Error, CodingError>);
  EXPECT_EQ(CodingError::tooLarge(), CodingError::tooLarge());
  EXPECT_NE(CodingError::tooLarge(), CodingError::undecodable());
  EXPECT_EQ(CodingError::invalid("a"), CodingError::invalid("a"));
  EXPECT_NE(CodingError::invalid("a"), CodingError::invalid("b"));
  EXPECT_STREQ(CodingError::invalid("invalid zone").what(), "invalid zone");
}

// A valid message padded with trailing white space to exactly `size` bytes.
std::string padded(std::string message, std::size_t size) {
  // Valid only while the message is no longer than size, because resize would cut a longer one
  // short.
  message.resize(size, ' ');
  return message;
}

// Returns the error that decode throws. If decode succeeds, the test is marked as failed and a
// stand-alone invalid error is returned, which equals neither tooLarge nor undecodable. Exceptions
// of other types pass through.
CodingError failureOf(auto decode, const std::string& data) {
  try {
    decode(data);
  } catch (const CodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded";
  return CodingError::invalid("decoded");
}

TEST(HelperProtocolLimits, InclusiveLimitsCheckedBeforeParsing) {
  struct Limit {
    const char* name;
    std::size_t limit;
    std::string message;
    std::function<void(const std::string&)> decode;
  };
  const Limit limits[] = {
      {"request", 16384, R"({"windows":{"pid":1}})", [](const std::string& d) { HelperProtocol::decodeRequest(d); }},
      {"reply", 33554432, R"({"done":{}})", [](const std::string& d) { HelperProtocol::decodeReply(d); }},
      {"event", 4096, R"({"windowsChanged":{"pids":[1]}})", [](const std::string& d) { HelperProtocol::decodeEvent(d); }},
  };
  for (const Limit& l : limits) {
    SCOPED_TRACE(l.name);
    EXPECT_NO_THROW(l.decode(padded(l.message, l.limit)));
    EXPECT_EQ(failureOf(l.decode, padded(l.message, l.limit + 1)), CodingError::tooLarge());
    // Oversized garbage is too large, not undecodable: the content is never looked at.
    EXPECT_EQ(failureOf(l.decode, std::string(l.limit + 1, '\xFF')), CodingError::tooLarge());
    EXPECT_EQ(failureOf(l.decode, std::string()), CodingError::undecodable());
    // A run of open brackets exactly at the limit passes the size check and reaches the parser,
    // which must refuse nesting millions deep in the reply case without exhausting the stack.
    EXPECT_EQ(failureOf(l.decode, std::string(l.limit, '[')), CodingError::undecodable());
  }
  // The table above uses literal numbers, so these lines tie them to the named constants; a
  // changed limit has to be changed in both places.
  EXPECT_EQ(HelperProtocol::maxRequestBytes, 16384u);
  EXPECT_EQ(HelperProtocol::maxReplyBytes, 33554432u);
  EXPECT_EQ(HelperProtocol::maxEventBytes, 4096u);
}

TEST(HelperProtocolLimits, ByteSpansDecodeLikeText) {
  const std::string text = R"({"quit":{"pid":9,"force":false}})";
  const Bytes bytes(text.begin(), text.end());
  // The explicit span picks the byte overload, which must give the same request as the text would.
  EXPECT_EQ(HelperProtocol::decodeRequest(std::span<const std::uint8_t>(bytes)), HelperRequest::quit(9, false));
}

}  // namespace
}  // namespace vidoduro
