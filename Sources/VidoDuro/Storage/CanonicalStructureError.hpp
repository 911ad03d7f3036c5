#pragma once

#include <string>

#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// A structural fault of the canonical (tabs) document. Lenient list readers never absorb it:
// it always fails the read. what() is "<path>: <reason>".
struct CanonicalStructureError : Error {
  std::string path;
  std::string reason;

  CanonicalStructureError(std::string path, std::string reason)
      : Error(path + ": " + reason), path(std::move(path)), reason(std::move(reason)) {}

  bool operator==(const CanonicalStructureError& other) const {
    return path == other.path && reason == other.reason;
  }
};

}  // namespace vidoduro
