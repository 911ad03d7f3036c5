#pragma once

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Support/Unicode.hpp"

// How display keys compare: as canonically equivalent texts, ordered by the
// scalars of their canonical form, so that no result depends on a key's spelling or on the order
// a map is walked in.
namespace vidoduro::DisplayKeys {

// A set of display keys; canonically equivalent keys are one key, walked in ascending order.
using KeySet = std::set<std::string, unicode::CanonicalLess>;

inline bool same(std::string_view a, std::string_view b) { return unicode::canonicallyEqual(a, b); }

// Two key lists are the same when they are equal element by element.
inline bool same(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](const std::string& x, const std::string& y) { return same(x, y); });
}

inline bool contains(const KeySet& keys, std::string_view key) { return keys.count(key) != 0; }

// The keys of a map keyed by display key, ascending.
template <class Map>
std::vector<std::string> sortedKeys(const Map& map) {
  std::vector<std::string> out;
  out.reserve(map.size());
  for (const auto& entry : map) out.push_back(entry.first);
  std::stable_sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return unicode::canonicalCompare(a, b) < 0;
  });
  return out;
}

// The entry whose key equals `key`, or the map's end.
template <class Map>
auto find(Map& map, std::string_view key) {
  auto exact = map.find(std::string(key));
  if (exact != map.end()) return exact;
  return std::find_if(map.begin(), map.end(),
                      [&](const auto& entry) { return same(entry.first, key); });
}

// Stores `value` under `key`, replacing the entry of an equal key where there is one.
template <class Map, class V>
void assign(Map& map, std::string_view key, V&& value) {
  auto at = find(map, key);
  if (at != map.end()) {
    at->second = std::forward<V>(value);
  } else {
    map.emplace(std::string(key), std::forward<V>(value));
  }
}

// Removes the entry of an equal key and returns whether there was one.
template <class Map>
bool erase(Map& map, std::string_view key) {
  auto at = find(map, key);
  if (at == map.end()) return false;
  map.erase(at);
  return true;
}

}  // namespace vidoduro::DisplayKeys
