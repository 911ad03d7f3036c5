#pragma once

#include <cstddef>
#include <functional>

#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// Names one running app instance in the window catalog. The app assigns these; a relaunched app
// is a new instance.
struct ProcessInstanceID {
  explicit ProcessInstanceID(Uuid rawValue) : rawValue_(rawValue) {}

  const Uuid& rawValue() const { return rawValue_; }

  bool operator==(const ProcessInstanceID&) const = default;

 private:
  Uuid rawValue_;
};

// Names one Accessibility window for later actions on it.
struct WindowActionToken {
  explicit WindowActionToken(Uuid rawValue) : rawValue_(rawValue) {}

  const Uuid& rawValue() const { return rawValue_; }

  bool operator==(const WindowActionToken&) const = default;

 private:
  Uuid rawValue_;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::ProcessInstanceID> {
  std::size_t operator()(const vidoduro::ProcessInstanceID& id) const noexcept {
    return std::hash<vidoduro::Uuid>{}(id.rawValue());
  }
};

template <>
struct std::hash<vidoduro::WindowActionToken> {
  std::size_t operator()(const vidoduro::WindowActionToken& token) const noexcept {
    return std::hash<vidoduro::Uuid>{}(token.rawValue());
  }
};
