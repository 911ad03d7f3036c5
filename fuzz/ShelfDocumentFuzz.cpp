// Reads arbitrary bytes as a shelf document, writes what was read and reads it back: the reader
// never throws, what it keeps stays within the limits, and a second write-read cycle is stable.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "VidoDuro/Content/ShelfContents.hpp"

namespace {
using vidoduro::ShelfContents;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkLimits(const ShelfContents& contents) {
  check(contents.version == 1);
  check(contents.shelves.size() <= static_cast<std::size_t>(ShelfContents::maxShelves));
  for (const auto& [key, shelf] : contents.shelves) {
    const auto id = vidoduro::Uuid::parse(key);
    check(id && id->text() == key);
    check(!shelf.entries.empty() &&
          shelf.entries.size() <= static_cast<std::size_t>(ShelfContents::maxEntriesPerShelf));
    std::unordered_set<std::string> paths;
    for (const auto& entry : shelf.entries)
      check(!entry.path.empty() && paths.insert(entry.path).second);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const ShelfContents::Reading reading =
      ShelfContents::read(std::string_view(reinterpret_cast<const char*>(data), size));
  check(!reading.unreadable() || reading.contents == ShelfContents{});
  checkLimits(reading.contents);

  std::string written;
  try {
    written = reading.contents.encoded();
  } catch (const vidoduro::EncodingError&) {
    return 0;  // a date the text form cannot hold
  }
  const ShelfContents::Reading first = ShelfContents::read(written);
  check(!first.unreadable());
  checkLimits(first.contents);
  // Dates lose their fractions on the first write; after that the form is fixed.
  const ShelfContents::Reading second = ShelfContents::read(first.contents.encoded());
  check(second.contents == first.contents);
  return 0;
}
