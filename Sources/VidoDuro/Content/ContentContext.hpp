#pragma once

#include <cstdint>
#include <functional>

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/StoreIdentity.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// The stamp of one reading of a tab's content: the document, the arrangement, the tab set and the
// tab, and the tab's revision at that reading. An edit hands it back and is refused when the
// document or the revision no longer match. `arrangementGeneration` is the caller's counter,
// carried unchanged and never compared by the edits (equality and hashing include it).
struct ContentContext {
  StoreIdentity store;
  ArrangementScope arrangement;
  Uuid setID;
  Uuid tabID;
  std::uint64_t contentRevision = 0;
  std::uint64_t arrangementGeneration = 0;

  bool operator==(const ContentContext&) const = default;

  // Every key required: "store", "arrangement", "setID", "tabID", "contentRevision",
  // "arrangementGeneration".
  static ContentContext decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::ContentContext> {
  std::size_t operator()(const vidoduro::ContentContext& c) const noexcept {
    std::size_t seed = std::hash<vidoduro::StoreIdentity>{}(c.store);
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::ArrangementScope>{}(c.arrangement));
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(c.setID));
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(c.tabID));
    vidoduro::detail::hashCombine(seed, std::hash<std::uint64_t>{}(c.contentRevision));
    vidoduro::detail::hashCombine(seed, std::hash<std::uint64_t>{}(c.arrangementGeneration));
    return seed;
  }
};
