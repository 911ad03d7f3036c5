#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace vidoduro {

// The number of a four-character Apple-event code: its four bytes from the most significant
// down. Meant for four-character literals; any other length is refused (a compile error in a
// constant expression).
constexpr std::uint32_t fourCharCode(std::string_view code) {
  if (code.size() != 4) throw std::invalid_argument("a four-character code needs exactly four bytes");
  std::uint32_t value = 0;
  for (const char c : code) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

}  // namespace vidoduro
