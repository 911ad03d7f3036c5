#pragma once

#include <cstddef>
#include <string_view>

#include "VidoDuro/Support/Error.hpp"
#include "VidoDuro/Support/JsonValue.hpp"

// Property lists, binary ("bplist00") or XML, read with libplist into JSON values: dictionaries
// become objects, arrays arrays, strings, booleans, integers and reals their JSON kinds (integers
// and reals stay apart), data Base64 text and dates seconds since 1970.
//
// Outside bytes are checked before libplist sees them: its readers recurse once per level of
// nesting and copy every object a binary list refers to as often as it is referred to, so a list
// deeper than `maxDepth` levels, one whose objects refer to themselves, or one that would expand
// to more than `maxNodes` values is refused instead of exhausting the stack or the memory.
namespace vidoduro::PropertyList {

// Larger inputs are refused unread.
inline constexpr std::size_t maxBytes = 4 * 1024 * 1024;
// Containers nested deeper than this (the top level is depth 0) are refused.
inline constexpr int maxDepth = 64;
// A binary list that expands to more values than this is refused.
inline constexpr std::size_t maxNodes = 1 << 20;

// Why bytes could not be read as a property list.
struct ParseError : Error {
  using Error::Error;
};

// The property list in `bytes`. Throws ParseError when they are empty, too large, not a
// well-formed property list, nested too deeply, cyclic, or hold a value of a kind without a JSON
// form (a keyed-archive UID).
json::Value parse(std::string_view bytes);

}  // namespace vidoduro::PropertyList
