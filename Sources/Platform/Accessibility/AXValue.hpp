#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "Platform/Accessibility/Element.hpp"
#include "VidoDuro/Support/Geometry.hpp"

namespace platform::ax {

// A URL as an attribute value (the Dock's items report their targets as file URLs).
struct Url {
  std::string text;
  bool operator==(const Url&) const = default;

  static Url file(std::string_view path);
  // The path of a "file://" URL with percent escapes decoded and without a trailing "/";
  // nothing for other URLs and for escapes that are malformed or decode to NUL.
  std::optional<std::string> filePath() const;
};

// The value of an attribute: nothing, a Boolean, an integer, a number, a text, an element, a
// list of elements, a point, a size, a rectangle or a URL. Points, sizes and rectangles are in
// global top-left points. Generic over the element type so that readers written over it can run
// against elements of tests; the platform's is Value.
template <class E>
struct BasicValue {
  using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string, E, std::vector<E>,
                               vidoduro::Point, vidoduro::Size, vidoduro::Rect, Url>;
  Storage data;

  BasicValue() = default;
  template <class T, class = std::enable_if_t<!std::is_same_v<std::decay_t<T>, BasicValue>>>
  BasicValue(T&& v) : data(convert(std::forward<T>(v))) {}

  bool isEmpty() const { return std::holds_alternative<std::monostate>(data); }

  // The value as the wanted type, or nothing when it holds another type. Booleans and numbers
  // never mix; a floating-point value accepts an integer.
  template <class T>
  std::optional<T> as() const {
    if constexpr (std::is_same_v<T, double>) {
      if (auto* d = std::get_if<double>(&data)) return *d;
      if (auto* i = std::get_if<std::int64_t>(&data)) return static_cast<double>(*i);
      return std::nullopt;
    } else {
      if (auto* v = std::get_if<T>(&data)) return *v;
      return std::nullopt;
    }
  }

 private:
  template <class T>
  static auto convert(T&& v) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, bool>) {
      return Storage(v);
    } else if constexpr (std::is_integral_v<D>) {
      return Storage(static_cast<std::int64_t>(v));
    } else if constexpr (std::is_floating_point_v<D>) {
      return Storage(static_cast<double>(v));
    } else if constexpr (std::is_convertible_v<T, std::string> && !std::is_same_v<D, E>) {
      return Storage(std::string(std::forward<T>(v)));
    } else {
      return Storage(std::forward<T>(v));
    }
  }
};

using Value = BasicValue<Element>;
using ElementList = std::vector<Element>;

}  // namespace platform::ax
