#include "VidoDuro/Support/CodingPath.hpp"

#include "VidoDuro/Support/DecodingError.hpp"

namespace vidoduro {

const std::string& CodingKey::text() const {
  static const std::string empty;
  const auto* s = std::get_if<std::string>(&value);
  return s ? *s : empty;
}

std::string pathText(const CodingPath& path) {
  std::string out;
  bool first = true;
  for (const auto& key : path) {
    if (key.isIndex()) {
      out += '[';
      out += std::to_string(key.index());
      out += ']';
    } else {
      // The full stop goes by position, not by what was written: a first key that is the empty
      // text still takes its place, so {"", "x"} reads ".x".
      if (!first) out += '.';
      out += key.text();
    }
    first = false;
  }
  return out;
}

namespace {
std::string describe(const CodingPath& path, const std::string& description) {
  return path.empty() ? description : pathText(path) + ": " + description;
}
}  // namespace

DecodingError::DecodingError(Kind kind, CodingPath path, std::string description)
    : Error(describe(path, description)), kind(kind), codingPath(std::move(path)), debugDescription(std::move(description)) {}

}  // namespace vidoduro
