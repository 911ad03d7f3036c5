#pragma once

#include <array>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// How complete and how recent a listing or a panel round is.
enum class CatalogSourceStatus { complete, partial, unavailable, stale };

// The verdict on a window's location evidence (WindowCatalogProjection::state).
enum class WindowLocationState { current, outdated, unknown };

// Whether a dock that lists only apps with windows in its area shows a running app.
// `fallbackUnknown`: the evidence does not decide; the caller's fallback does.
enum class RunningAppFilterDecision { include, exclude, fallbackUnknown };

template <>
struct CaseNames<CatalogSourceStatus> {
  static constexpr std::string_view typeName = "CatalogSourceStatus";
  static constexpr std::array<std::string_view, 4> names{"complete", "partial", "unavailable",
                                                         "stale"};
};

template <>
struct CaseNames<WindowLocationState> {
  static constexpr std::string_view typeName = "WindowLocationState";
  static constexpr std::array<std::string_view, 3> names{"current", "outdated", "unknown"};
};

template <>
struct CaseNames<RunningAppFilterDecision> {
  static constexpr std::string_view typeName = "RunningAppFilterDecision";
  static constexpr std::array<std::string_view, 3> names{"include", "exclude", "fallbackUnknown"};
};

}  // namespace vidoduro
