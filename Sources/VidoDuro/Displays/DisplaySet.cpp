/*
 * Reduces display keys to a sorted list without duplicates, so one set of displays gives one value
 * in whatever order the keys arrive. fingerprint numbers repeated keys, passes the result through
 * canonical and then compares counts to learn whether a key was lost on the way. Both clean keys
 * through the same helper, so their notions of an empty key agree.
 */
#include "VidoDuro/Displays/DisplaySet.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::DisplaySet {

namespace {

std::string cleanKey(std::string_view key) {
  return TextHygiene::clipped(TextHygiene::clean(key), maxKeyLength);
}

}  // namespace

std::vector<std::string> canonical(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  out.reserve(keys.size());
  for (const std::string& key : keys) {
    std::string cleaned = cleanKey(key);
    if (!cleaned.empty()) out.push_back(std::move(cleaned));
  }
  // Stable, so of keys that compare equal the first given is the one kept.
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return unicode::canonicalCompare(a, b) < 0;
  });
  // std::unique drops only neighbours, so it relies on the sort above using the same comparison.
  out.erase(std::unique(out.begin(), out.end(),
                        [](const std::string& a, const std::string& b) {
                          return unicode::canonicalCompare(a, b) == 0;
                        }),
            out.end());
  if (out.size() > maxDisplays) out.resize(maxDisplays);
  return out;
}

Fingerprint fingerprint(const std::vector<std::optional<std::string>>& keys) {
  Fingerprint out;
  std::vector<std::string> list;
  // Occurrences counted by canonical form, so two spellings of one key are one display twice.
  std::map<std::string, std::size_t> counts;
  for (const auto& key : keys) {
    if (!key) {
      out.stable = false;
      continue;
    }
    std::string cleaned = cleanKey(*key);
    if (cleaned.empty()) {
      out.stable = false;
      continue;
    }
    const std::size_t n = ++counts[unicode::nfc(cleaned)];
    list.push_back(n == 1 ? std::move(cleaned) : cleaned + "#" + std::to_string(n));
  }
  out.set = canonical(list);
  std::set<std::string> distinct;
  for (const std::string& text : list) distinct.insert(unicode::nfc(text));
  // Fewer keys than went in means the limit cut some off or clipping merged them: a 200-byte key
  // given twice becomes itself and a 202-byte "#2" form, which clips back to the first.
  if (out.set.size() < distinct.size()) out.stable = false;
  return out;
}

}  // namespace vidoduro::DisplaySet
