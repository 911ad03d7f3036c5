/*
 * Reads and writes a modifier set as one integer, checking the range both ways because the
 * constructor accepts any byte.
 */
#include "VidoDuro/Content/ShortcutModifiers.hpp"

namespace vidoduro {

ShortcutModifiers ShortcutModifiers::decode(const json::Decoder& in) {
  std::uint8_t raw = 0;
  // Replaces the decoder's own error with the range text; 16 fits the byte and fails below.
  try {
    raw = in.integerValue<std::uint8_t>();
  } catch (const DecodingError&) {
    in.dataCorrupted(std::string(ShortcutReasons::modifierRange));
  }
  if (raw > validMask) in.dataCorrupted(std::string(ShortcutReasons::modifierRange));
  return ShortcutModifiers(raw);
}

json::Value ShortcutModifiers::encode() const {
  if (rawValue > validMask)
    throw ShortcutEncodingError(rawValue, std::string(ShortcutReasons::unknownModifierBits));
  return json::Value(static_cast<long long>(rawValue));
}

}  // namespace vidoduro
