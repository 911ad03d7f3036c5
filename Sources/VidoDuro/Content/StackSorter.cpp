/*
 * Orders stack entries by computing the sort data of each entry once, sorting a list of indices
 * over that data and then moving the entries out in the order found. Names and kinds become byte
 * strings through one ICU collator built per call, so comparing them needs no further collation
 * work. Paths are read from the entries themselves, which therefore have to stay in place until
 * the sort is done.
 */
#include "VidoDuro/Content/StackSorter.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numeric>

#include "VidoDuro/Support/IcuSupport.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::StackSorter {

namespace {

// Finder order: the locale's collation at secondary strength (letter case and width ignored,
// accents counted) with numeric ordering of digit runs.
std::unique_ptr<icu::Collator> finderCollator(const std::string& locale) {
  const icu::Locale where = icusupport::locale(locale);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
  if (U_FAILURE(status) || !collator) {
    // ICU functions return at once when handed a status that already holds a failure, so it is
    // cleared before the root collation is tried.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (collator) {
    collator->setStrength(icu::Collator::SECONDARY);
    status = U_ZERO_ERROR;
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
  }
  return collator;
}

// A collation key: comparing two keys bytewise is comparing the texts in Finder order.
std::string finderKey(const icu::Collator* collator, const std::string& text) {
  if (!collator) return unicode::fold(text);  // no collation data at all: case-folded scalar order
  const icu::UnicodeString unicodeText = icu::UnicodeString::fromUTF8(text);
  std::string key(64, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(key.data());
  // getSortKey returns the length it needs even when the buffer is too short, so a key longer than
  // 64 bytes is fetched a second time into a buffer of that length.
  int32_t length = collator->getSortKey(unicodeText, bytes, static_cast<int32_t>(key.size()));
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<std::size_t>(length));
    bytes = reinterpret_cast<std::uint8_t*>(key.data());
    length = collator->getSortKey(unicodeText, bytes, length);
  }
  // A length of 0 leaves an empty key, which sorts ahead of every longer one.
  key.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return key;
}

// std::string compares its characters as unsigned bytes, which is the order ICU sort keys are made
// for.
int compareKeys(const std::string& a, const std::string& b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The sort data of one entry, kept at the same index as the entry. The kind stays empty and the
// date unset unless the chosen key uses them.
struct Keyed {
  std::string name;
  std::string kind;
  std::optional<double> date;
};

std::optional<double> dateOf(const StackEntry& entry, StackSortKey key) {
  std::optional<double> date;
  switch (key) {
    case StackSortKey::dateAdded:
      // Only an absent dateAdded falls back; one that is NaN is kept here and then dropped below,
      // leaving the entry undated.
      date = entry.dateAdded ? entry.dateAdded : entry.dateCreated;
      break;
    case StackSortKey::dateModified:
      date = entry.dateModified;
      break;
    case StackSortKey::dateCreated:
      date = entry.dateCreated;
      break;
    default:
      break;
  }
  // NaN compares false with every number, so it would tie with all dates and break the strict weak
  // ordering that std::stable_sort requires.
  if (date && std::isnan(*date)) return std::nullopt;
  return date;
}

}  // namespace

std::vector<StackEntry> sorted(std::vector<StackEntry> entries, StackSortKey by, bool ascending,
                               const std::string& locale) {
  if (entries.size() < 2) return entries;
  const auto collator = finderCollator(locale);
  std::vector<Keyed> keys;
  keys.reserve(entries.size());
  for (const StackEntry& entry : entries) {
    keys.push_back({finderKey(collator.get(), entry.name),
                    by == StackSortKey::kind
                        ? finderKey(collator.get(), entry.kindDescription.value_or(""))
                        : std::string(),
                    dateOf(entry, by)});
  }
  const auto pathOrder = [&](std::size_t a, std::size_t b) {
    return unicode::canonicalCompare(entries[a].path, entries[b].path);
  };
  // Names then paths, both ascending: the tie-break of the kind and date orders.
  const auto nameThenPath = [&](std::size_t a, std::size_t b) {
    const int byName = compareKeys(keys[a].name, keys[b].name);
    return byName != 0 ? byName < 0 : pathOrder(a, b) < 0;
  };
  std::function<bool(std::size_t, std::size_t)> before;
  switch (by) {
    case StackSortKey::name:
      before = [&](std::size_t a, std::size_t b) {
        // Descending swaps the operands instead of negating the result, since negation would put
        // two equal entries each before the other. The swap turns the path tie-break around as
        // well.
        if (!ascending) std::swap(a, b);
        const int byName = compareKeys(keys[a].name, keys[b].name);
        return byName != 0 ? byName < 0 : pathOrder(a, b) < 0;
      };
      break;
    case StackSortKey::kind:
      before = [&](std::size_t a, std::size_t b) {
        const int byKind = compareKeys(keys[a].kind, keys[b].kind);
        if (byKind != 0) return ascending ? byKind < 0 : byKind > 0;
        return nameThenPath(a, b);
      };
      break;
    case StackSortKey::dateAdded:
    case StackSortKey::dateModified:
    case StackSortKey::dateCreated:
      before = [&](std::size_t a, std::size_t b) {
        const auto& da = keys[a].date;
        const auto& db = keys[b].date;
        if (da.has_value() != db.has_value()) return da.has_value();
        // Here both dates are present or both are absent, so testing one is enough before reading
        // both.
        if (da && *da != *db) return ascending ? *da < *db : *da > *db;
        return nameThenPath(a, b);
      };
      break;
  }
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), before);
  std::vector<StackEntry> out;
  out.reserve(entries.size());
  // Each index occurs once, so no entry is moved twice. The comparators read paths from these
  // entries and must not run from here on.
  for (const std::size_t i : order) out.push_back(std::move(entries[i]));
  return out;
}

}  // namespace vidoduro::StackSorter
