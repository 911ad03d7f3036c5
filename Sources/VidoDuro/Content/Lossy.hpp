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
    Lossy out;
    read(in, [&](InPlace entry) { out.value.emplace(entry); });
    return out;
  }

  // Appends the entry to `list` when it can be read, built where it is stored rather than moved
  // there: lists of tiles are long, and a tile is a large record.
  static void appendTo(std::vector<T>& list, const json::Decoder& in) {
    read(in, [&](InPlace entry) { list.emplace_back(entry); });
  }

 private:
  // Decodes the entry when converted to T: emplace then constructs it in its final place.
  struct InPlace {
    const json::Decoder& in;
    operator T() const { return json::Coding<T>::decode(in); }
  };

  template <class Store>
  static void read(const json::Decoder& in, Store&& store) {
    try {
      store(InPlace{in});
    } catch (const DecodeLedger::TooManyDropped&) {
      throw;
    } catch (const CanonicalStructureError&) {
      throw;
    } catch (const Error&) {
      DecodeLedger* ledger = DecodeLedger::of(in);
      if (!ledger) throw;
      ledger->drop(in.codingPath());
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
  list.forEachElement([&](const json::Decoder& element) { Lossy<T>::appendTo(out, element); });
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
