#pragma once

#include <functional>
#include <memory>
#include <string>

#include "Quayfresh/Manifest/UpdateTypes.hpp"
#include "Quayfresh/Transport/UpdateTransport.hpp"

namespace quayfresh {

// Fetches the manifest through a transport and judges what comes back.
struct UpdateService {
  std::shared_ptr<UpdateTransport> transport;
  UpdateContext context;
  std::string url;  // the manifest URL

  // The completion receives the outcome on the thread the fetch result arrives on (the
  // caller's own for a request the transport refuses at once).
  void check(std::function<void(UpdateOutcome)> completion) const;

  // An error: its failure; a 3xx: redirect; a 200 within 65536 bytes: the decision; else http.
  static UpdateOutcome outcome(const FetchResult& result, const UpdateContext& context);
  static UpdateOutcome failure(const FetchError& error);
};

}  // namespace quayfresh
