#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// One list entry read leniently: the decoded T, or nothing when the entry could not be read and
// was recorded in the read's ledger. Without a ledger in the context the entry's own error is
// thrown. TooManyDropped and CanonicalStructureError always pass through. Decode-only.
template <class T>
struct Lossy {
  std::optional<T> value;

  static Lossy decode(const json::Decoder& in) {
    try {
      return Lossy{json::Coding<T>::decode(in)};
    } catch (const DecodeLedger::TooManyDropped&) {
      throw;
    } catch (const CanonicalStructureError&) {
      throw;
    } catch (const Error&) {
      DecodeLedger* ledger = DecodeLedger::of(in);
      if (!ledger) throw;
      ledger->drop(in.codingPath());
      return Lossy{};
    }
  }
};

// At most this many entries are reserved ahead: the element count comes from outside, and a
// list of eight million small numbers must not ask for room for eight million records.
inline constexpr std::size_t lossyListReservation = 256;

// The present entries of a list of Lossy<T>, in their order; an all-unreadable list is empty.
template <class T>
std::vector<T> decodeLossyList(const json::Decoder& list) {
  std::vector<T> out;
  out.reserve(std::min<std::size_t>(list.count(), lossyListReservation));
  list.forEachElement([&](const json::Decoder& element) {
    if (auto entry = Lossy<T>::decode(element); entry.value) out.push_back(std::move(*entry.value));
  });
  return out;
}

// The lenient list under `key`; absent or null gives nothing.
template <class T>
std::optional<std::vector<T>> lossyList(const json::Decoder& in, std::string_view key) {
  auto list = in.nestedIfPresent(key);
  if (!list) return std::nullopt;
  return decodeLossyList<T>(*list);
}

}  // namespace vidoduro
