/*
 * Stands between the payloads of one connection and its executor. hello decides whether the
 * client's version is accepted and records that in clientAccepted_; perform consults it before it
 * decodes a request, passes the request on and encodes the answer.
 */
#include "Quaymate/HelperEndpoint.hpp"

#include <algorithm>

#include "VidoDuro/Protocol/HelperProtocol.hpp"
#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace quaymate {

namespace HelperProtocol = vidoduro::HelperProtocol;
using vidoduro::HelperFailure;
using vidoduro::HelperReply;

HelperEndpoint::HelperEndpoint(std::shared_ptr<HelperExecutor> executor) : executor_(std::move(executor)) {}

void HelperEndpoint::hello(std::int64_t clientVersion, const HelloReply& reply) {
  clientAccepted_ = clientVersion >= HelperProtocol::oldestClientVersion;
  std::vector<std::string> operations;
  if (clientAccepted_) {
    for (const auto operation : HelperExecutor::operations())
      operations.emplace_back(vidoduro::caseName(operation));
    std::sort(operations.begin(), operations.end());
  }
  std::vector<std::string> missing;
  // Sent to a refused client too, unlike the operations.
  for (const auto permission : executor_->missingPermissions()) missing.emplace_back(vidoduro::caseName(permission));
  reply(HelperProtocol::version, std::move(operations), std::move(missing));
}

std::string HelperEndpoint::encodeReply(const HelperReply& reply) {
  std::string data;
  try {
    data = HelperProtocol::encode(reply);
  } catch (const vidoduro::EncodingError&) {
    return std::string();
  }
  // A reply of exactly maxReplyBytes still goes out.
  if (data.size() > HelperProtocol::maxReplyBytes) return HelperProtocol::encode(HelperReply::failed(HelperFailure::systemRefused));
  return data;
}

void HelperEndpoint::perform(std::string_view data, PerformReply reply) {
  if (!clientAccepted_) {
    reply(encodeReply(HelperReply::failed(HelperFailure::unsupported)));
    return;
  }
  std::optional<vidoduro::HelperRequest> request;
  try {
    request = HelperProtocol::decodeRequest(data);
  } catch (const HelperProtocol::CodingError&) {
    reply(encodeReply(HelperReply::failed(HelperFailure::invalidRequest)));
    return;
  }
  // The completion owns the reply callback and does not capture this: encodeReply is static, so an
  // answer that arrives after the endpoint is gone can still be encoded and passed on.
  executor_->perform(*request, [reply = std::move(reply)](HelperReply answer) { reply(encodeReply(answer)); });
}

}  // namespace quaymate
