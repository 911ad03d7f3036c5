#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Quaymate/RequestExecutor.hpp"
#include "VidoDuro/Protocol/HelperReply.hpp"

namespace quaymate {

// The exported object of one accepted connection: answers the version handshake and turns each
// request's JSON into a call of the connection's executor and the reply back into JSON.
//
// Threads: hello and perform run on the connection's serial queue, one at a time; the reply of a
// perform may come later from the executor's completion on another thread.
class HelperEndpoint final {
 public:
  using HelloReply = std::function<void(std::int64_t version, std::vector<std::string> operations,
                                        std::vector<std::string> missingPermissions)>;
  using PerformReply = std::function<void(std::string replyData)>;

  explicit HelperEndpoint(std::shared_ptr<HelperExecutor> executor);

  // Accepts the client when its version is at least the oldest accepted one; a later handshake
  // with a lower version refuses further requests. Answers the helper's version, the offered
  // operation names sorted ascending (none for a refused client) and the missing permissions.
  void hello(std::int64_t clientVersion, const HelloReply& reply);
  // Calls `reply` exactly once with the JSON of one reply: failed(unsupported) before an accepted
  // handshake, failed(invalidRequest) for data that is too large, not a request or breaks its
  // rules, else the executor's reply.
  void perform(std::string_view data, PerformReply reply);

  // The reply's JSON. Empty when it cannot be encoded. A reply whose JSON exceeds the reply limit
  // would be refused by the client, so failed(systemRefused) is sent in its place.
  static std::string encodeReply(const vidoduro::HelperReply& reply);

  bool clientAccepted() const { return clientAccepted_; }
  const std::shared_ptr<HelperExecutor>& executor() const { return executor_; }

 private:
  std::shared_ptr<HelperExecutor> executor_;
  bool clientAccepted_ = false;
};

}  // namespace quaymate
