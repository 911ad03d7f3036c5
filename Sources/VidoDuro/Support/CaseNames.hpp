#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>

namespace vidoduro {

// The case names of an enumeration without payload, in declaration order. Specialise it next to
// the enumeration; the cases must be numbered 0, 1, 2... in that order (the default for an
// enum class). Stored and exchanged texts are these names, or the raw texts put here instead.
//
//   template <> struct CaseNames<DockEdge> {
//     static constexpr std::string_view typeName = "DockEdge";
//     static constexpr std::array<std::string_view, 4> names{"bottom", "top", "left", "right"};
//   };
template <class E>
struct CaseNames;

template <class E>
concept NamedCases = std::is_enum_v<E> && requires {
  CaseNames<E>::names;
  CaseNames<E>::typeName;
};

template <NamedCases E>
constexpr std::size_t caseCount() {
  return CaseNames<E>::names.size();
}

// The text of a case.
template <NamedCases E>
constexpr std::string_view caseName(E value) {
  const auto index = static_cast<std::size_t>(value);
  return index < caseCount<E>() ? CaseNames<E>::names[index] : std::string_view{};
}

// The case a text names exactly (letter case counts), or nothing.
template <NamedCases E>
constexpr std::optional<E> fromName(std::string_view text) {
  for (std::size_t i = 0; i < caseCount<E>(); ++i) {
    if (CaseNames<E>::names[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Every case in declaration order.
template <NamedCases E>
constexpr std::array<E, caseCount<E>()> allCases() {
  std::array<E, caseCount<E>()> cases{};
  for (std::size_t i = 0; i < cases.size(); ++i) cases[i] = static_cast<E>(i);
  return cases;
}

}  // namespace vidoduro
