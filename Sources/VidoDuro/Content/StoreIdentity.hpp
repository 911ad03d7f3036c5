#pragma once

#include <functional>

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// Which settings document, read from which file. Edits compare only the document's identity; the
// URL is carried for the caller.
struct StoreIdentity {
  Uuid documentID;
  URL effectiveURL;  // as the caller gave it

  bool operator==(const StoreIdentity&) const = default;

  // {"documentID": UUID text, "effectiveURL": absolute URL text}; both required.
  static StoreIdentity decode(const json::Decoder& in);
  json::Value encode() const;
};

namespace json {
// A URL is coded as its absolute text; text that is no absolute URL fails with dataCorrupted.
template <>
struct Coding<URL> {
  static URL decode(const Decoder& in);
  static Value encode(const URL& url) { return Value(url.absoluteString()); }
};
}  // namespace json

}  // namespace vidoduro

template <>
struct std::hash<vidoduro::StoreIdentity> {
  std::size_t operator()(const vidoduro::StoreIdentity& s) const noexcept {
    std::size_t seed = std::hash<vidoduro::Uuid>{}(s.documentID);
    vidoduro::detail::hashCombine(seed, std::hash<std::string>{}(s.effectiveURL.absoluteString()));
    return seed;
  }
};
