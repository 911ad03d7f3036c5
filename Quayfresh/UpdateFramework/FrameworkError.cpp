/*
 * Nests one error in another through a single userInfo entry: wrapping fills it on a copy of the
 * outer error, and underlying reads it back.
 */
#include "Quayfresh/UpdateFramework/UpdateFramework.hpp"

namespace quayfresh {

FrameworkError FrameworkError::wrapping(FrameworkError inner) const {
  FrameworkError outer = *this;
  outer.userInfo[std::string(UpdateFramework::underlyingErrorKey)] =
      std::make_shared<const FrameworkError>(std::move(inner));
  return outer;
}

const FrameworkError* FrameworkError::underlying() const {
  const auto it = userInfo.find(std::string(UpdateFramework::underlyingErrorKey));
  if (it == userInfo.end()) return nullptr;
  // The returned pointer is borrowed, valid while some userInfo still shares the inner error.
  const auto* error = std::get_if<std::shared_ptr<const FrameworkError>>(&it->second);
  return error != nullptr ? error->get() : nullptr;
}

}  // namespace quayfresh
