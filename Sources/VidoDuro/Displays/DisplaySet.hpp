#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vidoduro::DisplaySet {

// The most keys one display set holds, and the byte limit of one key.
inline constexpr std::size_t maxDisplays = 16;
inline constexpr std::int64_t maxKeyLength = 200;

// The display set of the connected displays and whether it names every one of them by a usable
// key.
struct Fingerprint {
  std::vector<std::string> set;
  bool stable = true;

  bool operator==(const Fingerprint&) const = default;
};

// The display set the keys make: every key cleaned and clipped to 200 bytes, empty ones dropped,
// canonically equal ones kept once (the first given), sorted ascending by canonical (NFC) scalar
// order, at most 16 (the smallest) kept.
std::vector<std::string> canonical(const std::vector<std::string>& keys);

// The fingerprint of the connected displays, one entry per display, absent where the caller has
// no key. An absent or empty key makes it unstable and is skipped; the n-th occurrence of a key
// (n >= 2) stands as the key followed by "#n". Unstable too when the 16-key limit cuts a key off.
Fingerprint fingerprint(const std::vector<std::optional<std::string>>& keys);

}  // namespace vidoduro::DisplaySet
