#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "VidoDuro/Protocol/MessageCases.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// What the helper pushes to the app on its own.
struct HelperEvent {
  // Most identifiers one event may carry: a connection watches at most this many apps.
  static constexpr std::size_t maxPids = 128;

  // The watched apps whose windows changed since the last event.
  struct WindowsChanged {
    static constexpr std::string_view name = "windowsChanged";
    std::vector<std::int32_t> pids;
    static constexpr auto fields() { return std::tuple{messagecases::field("pids", &WindowsChanged::pids)}; }
    bool operator==(const WindowsChanged&) const = default;
  };

  using Kind = std::variant<WindowsChanged>;

  Kind kind;

  bool operator==(const HelperEvent&) const = default;

  static HelperEvent windowsChanged(std::vector<std::int32_t> pids) { return {WindowsChanged{std::move(pids)}}; }

  template <class C>
  const C* as() const {
    return std::get_if<C>(&kind);
  }

  // "invalid event" unless the event names 1 to 128 processes, every one above 0.
  std::optional<std::string> problem() const;

  static HelperEvent decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro
