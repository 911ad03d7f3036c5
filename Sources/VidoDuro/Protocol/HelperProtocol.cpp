/*
 * Turns the three helper messages into JSON and back. Decoding goes through decodeWithin, which
 * checks the size before parsing; requests and events then face their own problem check, while
 * replies are returned as decoded. Encoding applies neither check, so an oversized or
 * rule-breaking message is first noticed by the side that decodes it.
 */
#include "VidoDuro/Protocol/HelperProtocol.hpp"

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::HelperProtocol {

namespace {

std::string describe(const std::variant<CodingError::Invalid, CodingError::TooLarge, CodingError::Undecodable>& kind) {
  if (const auto* invalid = std::get_if<CodingError::Invalid>(&kind)) return invalid->message;
  if (std::holds_alternative<CodingError::TooLarge>(kind)) return "the message is too large";
  return "the message cannot be decoded";
}

// Size, then decoding. Any failure of the JSON layer becomes undecodable: the decoder's own
// description never travels on.
template <class Message>
Message decodeWithin(std::string_view data, std::size_t limit) {
  // The limit itself passes: a request of 16384 bytes is parsed, one of 16385 is refused.
  if (data.size() > limit) throw CodingError::tooLarge();
  try {
    return json::decode<Message>(data);
  } catch (const DecodingError&) {
    // Only DecodingError is translated; another exception, such as std::bad_alloc, passes through
    // unchanged.
    throw CodingError::undecodable();
  }
}

}  // namespace

std::string appGroup(std::string_view teamID) { return std::string(teamID) + ".com.Orvell.Pelmora"; }

std::string machServiceName(std::string_view teamID) { return appGroup(teamID) + ".helper"; }

// The base is initialised before the member, so describe reads the parameter before it is moved
// from.
CodingError::CodingError(std::variant<Invalid, TooLarge, Undecodable> kind)
    : Error(describe(kind)), kind(std::move(kind)) {}

CodingError CodingError::invalid(std::string message) { return CodingError(Invalid{std::move(message)}); }
CodingError CodingError::tooLarge() { return CodingError(TooLarge{}); }
CodingError CodingError::undecodable() { return CodingError(Undecodable{}); }

std::string encode(const HelperRequest& request) { return json::write(request.encode(), json::WriterOptions::protocol); }
std::string encode(const HelperReply& reply) { return json::write(reply.encode(), json::WriterOptions::protocol); }
std::string encode(const HelperEvent& event) { return json::write(event.encode(), json::WriterOptions::protocol); }

HelperRequest decodeRequest(std::string_view data) {
  HelperRequest request = decodeWithin<HelperRequest>(data, maxRequestBytes);
  // The rule's text becomes the Invalid payload and, through describe, the error's own message as
  // well.
  if (auto problem = request.problem()) throw CodingError::invalid(std::move(*problem));
  return request;
}

HelperReply decodeReply(std::string_view data) { return decodeWithin<HelperReply>(data, maxReplyBytes); }

HelperEvent decodeEvent(std::string_view data) {
  HelperEvent event = decodeWithin<HelperEvent>(data, maxEventBytes);
  if (auto problem = event.problem()) throw CodingError::invalid(std::move(*problem));
  return event;
}

}  // namespace vidoduro::HelperProtocol
