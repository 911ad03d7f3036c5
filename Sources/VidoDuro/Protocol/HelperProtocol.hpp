#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Protocol/HelperEvent.hpp"
#include "VidoDuro/Protocol/HelperReply.hpp"
#include "VidoDuro/Protocol/HelperRequest.hpp"
#include "VidoDuro/Support/Error.hpp"

// The helper protocol's constants and the framing of its three messages. Every message is the
// compact JSON of one value; the decoding functions check the size first, then decode, then
// validate, and fail only with CodingError. All functions are pure and safe on any thread.
namespace vidoduro::HelperProtocol {

inline constexpr int version = 5;              // the helper's protocol version
inline constexpr int oldestClientVersion = 2;  // the lowest client version the helper accepts
inline constexpr std::string_view helperBundleIdentifier = "com.Orvell.Pelmora.Helper";
inline constexpr std::size_t maxWatchedApps = 128;  // per connection

// Size limits in bytes of JSON data, inclusive: data of exactly the limit is decoded.
inline constexpr std::size_t maxRequestBytes = 16384;
inline constexpr std::size_t maxReplyBytes = 33554432;  // 32 MiB
inline constexpr std::size_t maxEventBytes = 4096;

// The team identifier followed by ".com.Orvell.Pelmora". The identifier is not checked.
std::string appGroup(std::string_view teamID);
// The app group of the team identifier followed by ".helper".
std::string machServiceName(std::string_view teamID);

// Why data could not be turned into a message.
struct CodingError : Error {
  struct Invalid {
    std::string message;  // the broken rule's English message
    bool operator==(const Invalid&) const = default;
  };
  struct TooLarge {
    bool operator==(const TooLarge&) const = default;
  };
  struct Undecodable {
    bool operator==(const Undecodable&) const = default;
  };

  std::variant<Invalid, TooLarge, Undecodable> kind;

  // The message decoded but breaks its validation rule.
  static CodingError invalid(std::string message);
  // The data exceeds the message's size limit; its content was not looked at.
  static CodingError tooLarge();
  // The data is not the JSON of the message, whatever the underlying reason.
  static CodingError undecodable();

  bool operator==(const CodingError& other) const { return kind == other.kind; }

 private:
  explicit CodingError(std::variant<Invalid, TooLarge, Undecodable> kind);
};

// The message's compact JSON (slashes escaped, byte data as padded Base64). Applies no size
// limit. Throws EncodingError when a value cannot be written (a non-finite number).
std::string encode(const HelperRequest& request);
std::string encode(const HelperReply& reply);
std::string encode(const HelperEvent& event);

// Each throws CodingError: tooLarge above the limit (before parsing), undecodable for anything
// that is not the message's JSON, invalid with the rule's message for a request or event that
// decodes but breaks its rule. Replies are not validated.
HelperRequest decodeRequest(std::string_view data);
HelperReply decodeReply(std::string_view data);
HelperEvent decodeEvent(std::string_view data);

inline HelperRequest decodeRequest(std::span<const std::uint8_t> data) {
  return decodeRequest(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}
inline HelperReply decodeReply(std::span<const std::uint8_t> data) {
  return decodeReply(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}
inline HelperEvent decodeEvent(std::span<const std::uint8_t> data) {
  return decodeEvent(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

}  // namespace vidoduro::HelperProtocol
