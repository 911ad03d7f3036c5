#pragma once

#include <functional>

#include "VidoDuro/Protocol/HelperReply.hpp"
#include "VidoDuro/Protocol/HelperRequest.hpp"

namespace vidoduro {

// What serves decoded requests on one connection: the helper's executor, or a stand-in on the
// app's side. `perform` calls `reply` exactly once, either before it returns or later from a
// completion on another thread; the implementation says which thread.
class HelperOperationPerforming {
 public:
  using Reply = std::function<void(HelperReply)>;

  virtual ~HelperOperationPerforming() = default;
  virtual void perform(const HelperRequest& request, Reply reply) = 0;
};

}  // namespace vidoduro
