#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Quaymate/CodeIdentity.hpp"
#include "VidoDuro/Support/Error.hpp"

namespace quaymate {

// The requirement text could not be read.
struct RequirementSyntaxError : vidoduro::Error {
  using Error::Error;
};

// A parsed code requirement in the clause language of code-signing requirements:
//   anchor apple [generic]
//   identifier ["="] "text"
//   entitlement["key"] exists          entitlement["key"] = "text"
//   certificate leaf[field.OID] exists certificate leaf[subject.OU] = "team"
// joined with "and" (binding tighter) and "or", grouped with parentheses, negated with "!".
// Texts are in double quotation marks (backslash escapes the next character) or bare words.
class CodeRequirement {
 public:
  // How deeply parentheses and negations may nest; deeper texts are refused rather than parsed
  // by ever deeper recursion.
  static constexpr int maxNesting = 64;

  // Throws RequirementSyntaxError naming what was expected where.
  static CodeRequirement parse(std::string_view text);

  // Whether the identity satisfies every clause the requirement's logic asks for.
  bool isSatisfiedBy(const CodeIdentity& identity) const;

  struct Node;

 private:
  std::shared_ptr<const Node> root_;
};

}  // namespace quaymate
