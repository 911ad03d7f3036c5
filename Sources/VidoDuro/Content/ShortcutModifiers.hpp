#pragma once

#include <cstdint>
#include <string_view>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The modifier keys of a chosen key combination, as bits of an 8-bit value. Valid values are 0
// to 15; the constructor stores any value as given (an out-of-range set cannot be written and is
// reported by WindowShortcutRules as an invalid key).
struct ShortcutModifiers {
  std::uint8_t rawValue = 0;

  static const ShortcutModifiers command, control, option, shift;
  static constexpr std::uint8_t validMask = 0x0F;

  constexpr ShortcutModifiers() = default;
  constexpr explicit ShortcutModifiers(std::uint8_t raw) : rawValue(raw) {}

  constexpr bool operator==(const ShortcutModifiers&) const = default;
  constexpr ShortcutModifiers operator|(ShortcutModifiers o) const {
    return ShortcutModifiers(rawValue | o.rawValue);
  }
  constexpr ShortcutModifiers operator&(ShortcutModifiers o) const {
    return ShortcutModifiers(rawValue & o.rawValue);
  }
  // The set without the other's members.
  constexpr ShortcutModifiers subtracting(ShortcutModifiers o) const {
    return ShortcutModifiers(static_cast<std::uint8_t>(rawValue & ~o.rawValue));
  }
  constexpr bool contains(ShortcutModifiers o) const {
    return (rawValue & o.rawValue) == o.rawValue;
  }
  constexpr bool isEmpty() const { return rawValue == 0; }

  // A single integer from 0 to 15; anything else fails with dataCorrupted and
  // ShortcutReasons::modifierRange.
  static ShortcutModifiers decode(const json::Decoder& in);
  // Throws ShortcutEncodingError (ShortcutReasons::unknownModifierBits) above 15.
  json::Value encode() const;
};

inline constexpr ShortcutModifiers ShortcutModifiers::command{1};
inline constexpr ShortcutModifiers ShortcutModifiers::control{2};
inline constexpr ShortcutModifiers ShortcutModifiers::option{4};
inline constexpr ShortcutModifiers ShortcutModifiers::shift{8};

// A value a shortcut cannot be written with; `value` is the offending key code or modifier value.
struct ShortcutEncodingError : EncodingError {
  std::uint32_t value;
  ShortcutEncodingError(std::uint32_t value, std::string description)
      : EncodingError(std::move(description)), value(value) {}
};

namespace ShortcutReasons {
inline constexpr std::string_view modifierRange =
    "shortcut modifier flags must be an integer from 0 to 15";
inline constexpr std::string_view keyCodeRange =
    "shortcut key code must be an integer from 0 to 127";
inline constexpr std::string_view unknownModifierBits = "unknown shortcut modifier bits";
inline constexpr std::string_view keyCodeTooLarge = "shortcut key code exceeds 127";
}  // namespace ShortcutReasons

}  // namespace vidoduro
