#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "VidoDuro/Content/ShelfEntry.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// Every shelf of the app in one value, keyed by the upper-case UUID text of each shelf, read
// from and written to one JSON document (the shelf document). The app chooses the file, loads
// it with `read` (or `decode`), edits the value and saves `encoded()`.
//
// Invariants kept by `add` and by reading: a shelf holds at most `maxEntriesPerShelf` entries,
// no two entries of one shelf have canonically equal paths, a shelf with no entries is not
// stored, and there are at most `maxShelves` shelves. `update` keeps the path rule too.
//
// Dates are seconds since 1970-01-01 00:00 UTC; the caller passes the current date wherever a
// change is stamped. Pure value operations, on the caller's thread.
struct ShelfContents {
  // The entries of one shelf, in the order they were added, and the date of its last change.
  struct Shelf {
    std::vector<ShelfEntry> entries;
    double modified = 0;

    bool operator==(const Shelf&) const = default;

    // Strict: "entries" and "modified" (ISO 8601 text) required.
    static Shelf decode(const json::Decoder& in);
    // Throws EncodingError when `modified` cannot be written as a date.
    json::Value encode() const;
  };

  struct AddResult {
    int added = 0;
    int refused = 0;
    bool operator==(const AddResult&) const = default;
  };

  // The outcome of reading a shelf document (defined below).
  struct Reading;

  static constexpr int maxEntriesPerShelf = 100;
  static constexpr int maxShelves = 32;
  // The date of a shelf whose document gives none: 0001-01-01T00:00:00Z, before every real date.
  static constexpr double distantPast = -62135596800.0;

  int version = 1;
  std::map<std::string, Shelf> shelves;

  ShelfContents() = default;
  explicit ShelfContents(std::map<std::string, Shelf> shelves) : shelves(std::move(shelves)) {}

  bool operator==(const ShelfContents&) const = default;

  // The key a shelf is stored under: its upper-case UUID text.
  static std::string key(const Uuid& shelf) { return shelf.text(); }

  // The shelf's entries; empty when there is no such shelf.
  std::vector<ShelfEntry> entries(const Uuid& in) const;

  // Adds files to a shelf, creating it when needed. An entry whose path is already on the shelf
  // (or earlier in `entries`) is skipped and counted nowhere; one that does not fit into a full
  // shelf is refused. When anything was added the shelf is stamped `at`, and the shelves with
  // the earliest dates, never this one, are removed while there are more than `maxShelves`.
  AddResult add(const std::vector<ShelfEntry>& entries, const Uuid& to, double at);

  // Removes the entries with these ids; a shelf left empty is deleted. True when anything was
  // removed (the shelf is then stamped `at`).
  bool remove(const std::set<Uuid>& ids, const Uuid& from, double at);

  // Removes the whole shelf; true when it existed.
  bool clear(const Uuid& shelf);

  // Replaces the first entry with `entry.id`. False when there is no such shelf or entry, when
  // the entry is unchanged, or when the new path is that of another entry of the shelf (which the
  // next read would leave out). Does not stamp the shelf.
  bool update(const ShelfEntry& entry, const Uuid& in);

  // Lenient reading of a shelf document; never throws. Entries that cannot be read, have an
  // empty path or repeat a path are left out, a key that is not UUID text is skipped, and the
  // limits are kept (the latest shelves and the first entries survive). Keys are kept as
  // upper-case UUID text; of two keys naming one shelf the later `modified` wins.
  static Reading read(std::string_view data);
  // The contents `read` gives, without telling an unreadable document from an empty one.
  static ShelfContents decode(std::string_view data);

  // The shelf document: pretty-printed, sorted keys, dates as ISO 8601 text without fractional
  // seconds. Throws EncodingError when a date cannot be written.
  std::string encoded() const;

  // Strict JSON coding over the two fields ("version", "shelves"), used by `encoded()`. Keys that
  // are UUID text are kept in upper case like the lenient reader's (the later `modified` wins).
  static ShelfContents decode(const json::Decoder& in);
  json::Value encode() const;

 private:
  void evictOldest(const std::string& keeping);
};

// `contents` is what the lenient reader gives (empty contents for a document that cannot be read as
// a whole); `failure` says why the document as a whole could not be read, so that a caller can tell
// a damaged document from an empty one and never saves empty contents over a damaged file.
struct ShelfContents::Reading {
  ShelfContents contents;
  std::optional<std::string> failure;

  bool unreadable() const noexcept { return failure.has_value(); }
  bool operator==(const Reading&) const = default;
};

}  // namespace vidoduro
