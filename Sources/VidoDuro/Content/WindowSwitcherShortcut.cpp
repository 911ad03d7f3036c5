/*
 * Converts a shortcut to and from JSON, with the key code limit checked in both directions.
 * Decoding reports each bad field under its own path, key code first, so when both are bad only
 * the key code is named.
 */
#include "VidoDuro/Content/WindowSwitcherShortcut.hpp"

#include <utility>

namespace vidoduro {

namespace {

[[noreturn]] void corruptedAt(const json::Decoder& in, std::string_view key,
                              std::string_view description) {
  CodingPath path = in.codingPath();
  path.emplace_back(key);
  throw DecodingError(DecodingError::Kind::dataCorrupted, std::move(path),
                      std::string(description));
}

}  // namespace

WindowSwitcherShortcut WindowSwitcherShortcut::decode(const json::Decoder& in) {
  if (in.kind() != json::Decoder::Kind::object) in.typeMismatch("a shortcut object");
  WindowSwitcherShortcut out;
  std::optional<std::uint32_t> keyCode;
  // The decoder's own error is dropped on purpose: keyCode stays empty, and the check below then
  // reports missing, unreadable and too large values alike.
  try {
    keyCode = in.optional<std::uint32_t>("keyCode");
  } catch (const DecodingError&) {
  }
  if (!keyCode || *keyCode > maxKeyCode) corruptedAt(in, "keyCode", ShortcutReasons::keyCodeRange);
  out.keyCode = *keyCode;
  std::optional<ShortcutModifiers> modifiers;
  try {
    modifiers = in.optional<ShortcutModifiers>("modifiers");
  } catch (const DecodingError&) {
  }
  if (!modifiers) corruptedAt(in, "modifiers", ShortcutReasons::modifierRange);
  out.modifiers = *modifiers;
  return out;
}

json::Value WindowSwitcherShortcut::encode() const {
  // Construction checks nothing, so an out-of-range key code can get this far.
  if (keyCode > maxKeyCode)
    throw ShortcutEncodingError(keyCode, std::string(ShortcutReasons::keyCodeTooLarge));
  json::Value out = json::Value::object();
  out.set("keyCode", json::Value(static_cast<long long>(keyCode)));
  out.set("modifiers", modifiers.encode());
  return out;
}

}  // namespace vidoduro
