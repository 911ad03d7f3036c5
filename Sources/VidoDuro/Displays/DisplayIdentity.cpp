/*
 * Builds text keys for connected displays and tells which of them hold across reconnections.
 * names() takes a base key for each probe, groups equal ones and numbers the repeats by position.
 * isStable() parses the fallback format that baseName() writes, so the two must change together.
 */
#include "VidoDuro/Displays/DisplayIdentity.hpp"

#include <algorithm>
#include <map>
#include <numeric>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::DisplayIdentity {

namespace {

constexpr std::int64_t maxKeyLength = 200;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes a run of digits at `at`; false when there is none.
bool digits(std::string_view text, std::size_t& at, bool nonZeroFirst) {
  const std::size_t start = at;
  while (at < text.size() && isDigit(text[at])) ++at;
  if (at == start) return false;
  // Refusing a leading zero rejects both the serial 0 and padded numbers such as "007".
  return !nonZeroFirst || text[start] != '0';
}

bool literal(std::string_view text, std::size_t& at, std::string_view expected) {
  // `at` must not exceed the text's size, or substr throws; digits() stops at the end and a match
  // advances only over existing characters.
  if (text.substr(at, expected.size()) != expected) return false;
  at += expected.size();
  return true;
}

}  // namespace

std::string baseName(const Probe& probe) {
  // Cleaning and clipping serve only to test for emptiness; the text returned is the original,
  // possibly longer than the limit.
  if (probe.uuid && !TextHygiene::clipped(TextHygiene::clean(*probe.uuid), maxKeyLength).empty()) {
    return *probe.uuid;
  }
  if (probe.serial != 0) {
    return std::string(fallbackPrefix) + "v" + std::to_string(probe.vendor) + "-m" +
           std::to_string(probe.model) + "-s" + std::to_string(probe.serial);
  }
  return std::string(fallbackPrefix) + std::to_string(probe.displayID);
}

std::vector<std::string> names(const std::vector<Probe>& probes) {
  std::vector<std::string> keys;
  keys.reserve(probes.size());
  for (const Probe& p : probes) keys.push_back(baseName(p));

  // Grouped as canonically equal texts, so two spellings of one UUID text are one group.
  std::map<std::string, std::vector<std::size_t>> groups;
  // Indices enter each group in probe order, which the stable sort then keeps for full ties.
  for (std::size_t i = 0; i < keys.size(); ++i) groups[unicode::nfc(keys[i])].push_back(i);
  std::vector<std::string> out = keys;
  for (auto& [canonicalKey, members] : groups) {
    if (members.size() < 2) continue;
    std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
      const Probe& l = probes[a];
      const Probe& r = probes[b];
      if (l.originX != r.originX) return l.originX < r.originX;
      if (l.originY != r.originY) return l.originY < r.originY;
      return l.displayID < r.displayID;
    });
    // Three displays sharing "A" become "A", "A#2" and "A#3". The suffix goes on each member's own
    // spelling, not on the normalised group key.
    for (std::size_t k = 1; k < members.size(); ++k)
      out[members[k]] = keys[members[k]] + "#" + std::to_string(k + 1);
  }
  return out;
}

bool isStable(std::string_view key) {
  // A "#" suffix depends on which other displays are connected and where they sit, so it cannot
  // identify a display later.
  if (key.empty() || key.find('#') != std::string_view::npos) return false;
  if (!key.starts_with(fallbackPrefix)) return true;
  std::size_t at = fallbackPrefix.size();
  // "display-v1-m2-s3" passes; "display-42" fails at the "v". The final size test refuses trailing
  // text.
  return literal(key, at, "v") && digits(key, at, false) && literal(key, at, "-m") &&
         digits(key, at, false) && literal(key, at, "-s") && digits(key, at, true) &&
         at == key.size();
}

}  // namespace vidoduro::DisplayIdentity
