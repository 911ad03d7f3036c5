#pragma once

#include <mutex>
#include <set>

#include "VidoDuro/Protocol/HelperPermission.hpp"

namespace quaymate {

// The permissions whose system prompt was already requested, for the one HelperSystem of a
// process: a prompt is shown at most once per permission, whichever connection asks, even when
// the user dismissed it. Safe from any thread; the lock is held only while the set is tested and
// changed, never while a prompt runs.
class PromptedPermissions {
 public:
  // True the first time for each permission (the caller then shows the prompt), false after.
  bool markAsked(vidoduro::HelperPermission permission) {
    std::lock_guard lock(mutex_);
    return asked_.insert(permission).second;
  }
  bool wasAsked(vidoduro::HelperPermission permission) const {
    std::lock_guard lock(mutex_);
    return asked_.count(permission) != 0;
  }

 private:
  mutable std::mutex mutex_;
  std::set<vidoduro::HelperPermission> asked_;
};

}  // namespace quaymate
