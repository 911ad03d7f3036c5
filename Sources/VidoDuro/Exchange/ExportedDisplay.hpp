#pragma once

#include <optional>
#include <string>

#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// One display listed in an export document, or one display of the computer that imports.
struct ExportedDisplay {
  std::string uuid;  // the display key
  std::string name;  // may be empty
  bool builtIn = false;
  bool main = false;
  bool connected = false;               // connected when the document was written
  std::optional<double> x, y;           // origin; absent when the describing side has none
  std::optional<double> width, height;  // size; absent when the describing side has none

  bool operator==(const ExportedDisplay&) const = default;

  // Requires the first five keys; reads the four optional ones when present.
  static ExportedDisplay decode(const json::Decoder& in);
  // The first five always, the optional four only when present.
  json::Value encode() const;
};

}  // namespace vidoduro
