#pragma once

#include <functional>

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/StoreIdentity.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// One tile anywhere in a settings document: the document, the arrangement, the tab set, the tab
// and the tile's own id. Made and read by the callers of the content model only.
struct QualifiedItemIdentity {
  StoreIdentity store;
  ArrangementScope arrangement;
  Uuid setID;
  Uuid tabID;
  Uuid itemID;

  bool operator==(const QualifiedItemIdentity&) const = default;

  // "store", "arrangement", "setID", "tabID", "itemID", all required.
  static QualifiedItemIdentity decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::QualifiedItemIdentity> {
  std::size_t operator()(const vidoduro::QualifiedItemIdentity& q) const noexcept {
    std::size_t seed = std::hash<vidoduro::StoreIdentity>{}(q.store);
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::ArrangementScope>{}(q.arrangement));
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(q.setID));
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(q.tabID));
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(q.itemID));
    return seed;
  }
};
