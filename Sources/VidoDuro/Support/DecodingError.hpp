#pragma once

#include <string>

#include "VidoDuro/Support/CodingPath.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace vidoduro {

// The one failure of strict JSON decoding. It carries the coding path of the value that failed
// and a short English description; what() is "<path>: <description>" (the description alone at
// the top level).
struct DecodingError : Error {
  enum class Kind { typeMismatch, valueNotFound, keyNotFound, dataCorrupted };

  Kind kind;
  CodingPath codingPath;
  std::string debugDescription;

  DecodingError(Kind kind, CodingPath path, std::string description);

  std::string path() const { return pathText(codingPath); }
  bool operator==(const DecodingError& other) const {
    return kind == other.kind && codingPath == other.codingPath && debugDescription == other.debugDescription;
  }
};

// A failure of encoding a value (a non-finite number, a value the type cannot write).
struct EncodingError : Error {
  using Error::Error;
};

}  // namespace vidoduro
