#pragma once

#include <optional>
#include <string>

#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// One file on a shelf. The path is the file's identity on its shelf (no two entries of one shelf
// share a path); the bookmark is opaque data the app resolves, absent when there is none.
// Values are stored as given.
struct ShelfEntry {
  Uuid id;
  std::string path;
  std::string name;
  std::optional<Bytes> bookmark;

  bool operator==(const ShelfEntry&) const = default;

  // {"id", "path", "name"} required, "bookmark" (Base64) optional; throws DecodingError.
  static ShelfEntry decode(const json::Decoder& in);
  // "bookmark" is left out when absent.
  json::Value encode() const;
};

}  // namespace vidoduro
