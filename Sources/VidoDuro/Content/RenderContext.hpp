#pragma once

#include <cstdint>
#include <functional>

#include "VidoDuro/Content/ContentContext.hpp"

namespace vidoduro {

// A content context as one dock shows it. `selectionGeneration` is the caller's counter, carried
// unchanged.
struct RenderContext {
  ContentContext content;
  Uuid dockID;
  std::uint64_t selectionGeneration = 0;

  bool operator==(const RenderContext&) const = default;

  // "content", "dockID", "selectionGeneration", all required.
  static RenderContext decode(const json::Decoder& in);
  json::Value encode() const;
};

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::RenderContext> {
  std::size_t operator()(const vidoduro::RenderContext& r) const noexcept {
    std::size_t seed = std::hash<vidoduro::ContentContext>{}(r.content);
    vidoduro::detail::hashCombine(seed, std::hash<vidoduro::Uuid>{}(r.dockID));
    vidoduro::detail::hashCombine(seed, std::hash<std::uint64_t>{}(r.selectionGeneration));
    return seed;
  }
};
