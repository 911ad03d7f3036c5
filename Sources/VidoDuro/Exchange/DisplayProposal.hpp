#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "VidoDuro/Exchange/ExportedDisplay.hpp"
#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// What an import does with the docks of one exported display.
struct DisplayResolution {
  struct Display {
    std::string key;  // a display key of this computer
    bool operator==(const Display&) const = default;
  };
  struct Keep {
    bool operator==(const Keep&) const = default;
  };
  struct Drop {
    bool operator==(const Drop&) const = default;
  };
  std::variant<Display, Keep, Drop> value{Keep{}};

  // The docks move to that display.
  static DisplayResolution display(std::string key) { return {Display{std::move(key)}}; }
  // The docks keep their exported display key.
  static DisplayResolution keep() { return {Keep{}}; }
  // The docks are removed.
  static DisplayResolution drop() { return {Drop{}}; }

  // The target key of `display`, else nullptr.
  const std::string* displayKey() const {
    const auto* d = std::get_if<Display>(&value);
    return d ? &d->key : nullptr;
  }
  bool isKeep() const { return std::holds_alternative<Keep>(value); }
  bool isDrop() const { return std::holds_alternative<Drop>(value); }

  bool operator==(const DisplayResolution&) const = default;
};

// Why a display of this computer was proposed, in the order of the passes that find it.
enum class DisplayMatchReason { sameUUID, builtIn, nameAndSize, name, mainFallback };

template <>
struct CaseNames<DisplayMatchReason> {
  static constexpr std::string_view typeName = "DisplayMatchReason";
  static constexpr std::array<std::string_view, 5> names{"sameUUID", "builtIn", "nameAndSize",
                                                         "name", "mainFallback"};
};

// The proposal for one display the exported settings refer to.
struct DisplayProposal {
  ExportedDisplay source;  // the exported display, or a placeholder for an undescribed key
  DisplayResolution resolution;
  std::optional<DisplayMatchReason> reason;  // with `display` only
  std::int64_t dockCount = 0;  // docks of the settings and of their presets on the key

  bool operator==(const DisplayProposal&) const = default;
};

}  // namespace vidoduro
