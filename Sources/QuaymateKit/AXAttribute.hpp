#pragma once

#include <optional>
#include <string_view>

#include "Platform/Accessibility/Accessibility.hpp"

namespace quaymatekit {

// One attribute of an element as the wanted type, with no messaging timeout of its own: nothing
// when the platform reports an error or the value has another type.
template <class T>
std::optional<T> axAttribute(platform::ax::Accessibility& ax, const platform::ax::Element& element, std::string_view attribute) {
  platform::ax::Value value;
  if (ax.copyAttribute(element, attribute, value) != platform::ax::code::success) return std::nullopt;
  return value.as<T>();
}

}  // namespace quaymatekit
