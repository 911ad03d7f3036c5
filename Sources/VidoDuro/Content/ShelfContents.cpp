#include "VidoDuro/Content/ShelfContents.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "VidoDuro/Support/Date.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {
namespace {

// Paths are compared as the platform compares text: canonically equivalent paths are one path.
std::string pathKey(std::string_view path) { return unicode::nfc(path); }

double decodeDate(const json::Decoder& in) {
  if (in.kind() != json::Decoder::Kind::string) in.typeMismatch("a date text");
  if (auto seconds = parseIso8601(in.stringView())) return *seconds;
  in.dataCorrupted("Expected date string to be ISO8601-formatted.");
}

json::Value encodeDate(double seconds) {
  if (!std::isfinite(seconds)) throw EncodingError("a shelf date must be a finite number of seconds");
  try {
    return json::Value(formatIso8601(seconds, false));
  } catch (const EncodingError&) {
    throw;
  } catch (const Error& error) {
    throw EncodingError(error.message);  // a date outside the years the text form can hold
  }
}

// The key of the shelf with the earliest date, or nullptr; `keeping` is never chosen.
const std::string* oldest(const std::map<std::string, ShelfContents::Shelf>& shelves, const std::string* keeping) {
  const std::string* found = nullptr;
  double earliest = 0;
  for (const auto& [key, shelf] : shelves) {
    if (keeping && key == *keeping) continue;
    if (!found || shelf.modified < earliest) {
      found = &key;
      earliest = shelf.modified;
    }
  }
  return found;
}

// The entries of one stored shelf as they survive a read: readable, with a non-empty path not
// seen before, at most maxEntriesPerShelf of them. Throws only for a list that is no list.
std::vector<ShelfEntry> readEntries(const json::Decoder& list) {
  std::vector<ShelfEntry> kept;
  std::unordered_set<std::string> paths;
  list.forEachElement([&](const json::Decoder& element) {
    // Once the shelf is full, later entries cannot survive; they are not even read.
    if (kept.size() >= static_cast<std::size_t>(ShelfContents::maxEntriesPerShelf)) return;
    std::optional<ShelfEntry> entry;
    try {
      entry = ShelfEntry::decode(element);
    } catch (const Error&) {
      return;  // an unreadable entry is a gap
    }
    if (entry->path.empty()) return;
    if (!paths.insert(pathKey(entry->path)).second) return;
    kept.push_back(std::move(*entry));
  });
  return kept;
}

}  // namespace

// ---- Shelf

ShelfContents::Shelf ShelfContents::Shelf::decode(const json::Decoder& in) {
  Shelf shelf;
  shelf.entries = in.required<std::vector<ShelfEntry>>("entries");
  auto modified = in.nested("modified");
  shelf.modified = decodeDate(modified);
  return shelf;
}

json::Value ShelfContents::Shelf::encode() const {
  json::Value out = json::Value::object();
  out.set("entries", json::encode(entries)).set("modified", encodeDate(modified));
  return out;
}

// ---- edits

std::vector<ShelfEntry> ShelfContents::entries(const Uuid& in) const {
  auto found = shelves.find(key(in));
  return found == shelves.end() ? std::vector<ShelfEntry>{} : found->second.entries;
}

ShelfContents::AddResult ShelfContents::add(const std::vector<ShelfEntry>& given, const Uuid& to, double at) {
  const std::string shelfKey = key(to);
  auto found = shelves.find(shelfKey);
  Shelf shelf = found == shelves.end() ? Shelf{{}, at} : found->second;

  std::unordered_set<std::string> paths;
  for (const auto& entry : shelf.entries) paths.insert(pathKey(entry.path));

  AddResult result;
  for (const auto& entry : given) {
    if (paths.count(pathKey(entry.path))) continue;
    if (shelf.entries.size() < static_cast<std::size_t>(maxEntriesPerShelf)) {
      paths.insert(pathKey(entry.path));
      shelf.entries.push_back(entry);
      ++result.added;
    } else {
      ++result.refused;
    }
  }
  if (result.added > 0) {
    shelf.modified = at;
    shelves[shelfKey] = std::move(shelf);
    evictOldest(shelfKey);
  }
  return result;
}

bool ShelfContents::remove(const std::set<Uuid>& ids, const Uuid& from, double at) {
  auto found = shelves.find(key(from));
  if (found == shelves.end()) return false;
  auto& entries = found->second.entries;
  const auto kept = std::remove_if(entries.begin(), entries.end(), [&](const ShelfEntry& e) { return ids.count(e.id) > 0; });
  if (kept == entries.end()) return false;
  entries.erase(kept, entries.end());
  found->second.modified = at;
  if (entries.empty()) shelves.erase(found);
  return true;
}

bool ShelfContents::clear(const Uuid& shelf) { return shelves.erase(key(shelf)) > 0; }

bool ShelfContents::update(const ShelfEntry& entry, const Uuid& in) {
  auto found = shelves.find(key(in));
  if (found == shelves.end()) return false;
  auto& entries = found->second.entries;
  auto target = std::find_if(entries.begin(), entries.end(), [&](const ShelfEntry& e) { return e.id == entry.id; });
  if (target == entries.end() || *target == entry) return false;
  // A path shared with another entry would be left out by the next read: refuse it here.
  const std::string newPath = pathKey(entry.path);
  for (auto other = entries.begin(); other != entries.end(); ++other) {
    if (other != target && pathKey(other->path) == newPath) return false;
  }
  *target = entry;
  return true;
}

void ShelfContents::evictOldest(const std::string& keeping) {
  while (shelves.size() > static_cast<std::size_t>(maxShelves)) {
    const std::string* victim = oldest(shelves, &keeping);
    if (!victim) return;
    shelves.erase(std::string(*victim));
  }
}

// ---- reading and writing the document

ShelfContents::Reading ShelfContents::read(std::string_view data) {
  std::map<std::string, Shelf> kept;
  try {
    const json::Document document = json::Document::parse(data);
    const json::Decoder root = document.root();
    if (root.kind() != json::Decoder::Kind::object) root.typeMismatch("a shelf document object");
    if (auto list = root.nestedIfPresent("shelves")) {
      if (list->kind() != json::Decoder::Kind::object) list->typeMismatch("an object of shelves");
      list->forEachMember([&](std::string_view key, const json::Decoder& stored) {
        // The structure of every shelf is checked, also of one whose key will be skipped: a
        // structural fault anywhere makes the document unreadable as a whole.
        if (stored.kind() != json::Decoder::Kind::object) stored.typeMismatch("a shelf object");
        auto entryList = stored.nested("entries");
        if (entryList.kind() != json::Decoder::Kind::array) entryList.typeMismatch("a list of entries");
        double modified = distantPast;
        if (auto date = stored.nestedIfPresent("modified")) modified = decodeDate(*date);
        std::vector<ShelfEntry> entries = readEntries(entryList);

        const std::optional<Uuid> id = Uuid::parse(key);
        if (!id || entries.empty()) return;
        // One shelf under one key whatever the case of the stored text; of two keys naming the
        // same shelf the one changed last is kept (the first on equal dates).
        Shelf shelf{std::move(entries), modified};
        auto slot = kept.find(id->text());
        if (slot == kept.end()) kept.emplace(id->text(), std::move(shelf));
        else if (shelf.modified > slot->second.modified) slot->second = std::move(shelf);
      });
    }
  } catch (const Error& error) {
    return Reading{ShelfContents{}, std::string(error.what())};
  }
  while (kept.size() > static_cast<std::size_t>(maxShelves)) kept.erase(std::string(*oldest(kept, nullptr)));
  return Reading{ShelfContents{std::move(kept)}, std::nullopt};
}

ShelfContents ShelfContents::decode(std::string_view data) { return read(data).contents; }

std::string ShelfContents::encoded() const { return json::write(encode(), json::WriterOptions::settings); }

ShelfContents ShelfContents::decode(const json::Decoder& in) {
  ShelfContents out;
  out.version = in.required<int>("version");
  auto list = in.nested("shelves");
  if (list.kind() != json::Decoder::Kind::object) list.typeMismatch("an object of shelves");
  list.forEachMember([&](std::string_view key, const json::Decoder& stored) {
    Shelf shelf = Shelf::decode(stored);
    // Shelves are looked up under upper-case UUID text: a key in another case would be a shelf
    // no edit can reach. Of two keys naming one shelf the one changed last is kept.
    const std::optional<Uuid> id = Uuid::parse(key);
    const std::string normal = id ? id->text() : std::string(key);
    auto slot = out.shelves.find(normal);
    if (slot == out.shelves.end()) out.shelves.emplace(normal, std::move(shelf));
    else if (!id || shelf.modified > slot->second.modified) slot->second = std::move(shelf);
  });
  return out;
}

json::Value ShelfContents::encode() const {
  json::Value list = json::Value::object();
  for (const auto& [key, shelf] : shelves) list.set(key, shelf.encode());
  json::Value out = json::Value::object();
  out.set("version", version).set("shelves", std::move(list));
  return out;
}

}  // namespace vidoduro
