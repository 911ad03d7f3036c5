/*
 * Turns the macOS Dock's preference data into a dock list. Control runs from the parsed dictionary
 * through layout, which converts the app tiles and then the other tiles one by one with item, to
 * mirrorLayout, which sanitizes the list and replaces the item IDs by derived ones. File access
 * for tile targets goes through the caller's two functions, and a tile that cannot be read is
 * dropped without failing the rest. Paths and file URLs are converted by a pair of functions that
 * encode and decode percent escapes, so both sides of a comparison have to pass through them.
 */
#include "VidoDuro/SystemDock/SystemDockContents.hpp"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/PropertyList.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::SystemDockContents {
namespace {

// Null stands both for a missing key and for a value that is no dictionary, so lookups can be
// chained without checking each level.
const json::Value* member(const json::Value& dictionary, std::string_view key) {
  return dictionary.isObject() ? dictionary.find(key) : nullptr;
}

std::optional<std::string> text(const json::Value& dictionary, std::string_view key) {
  const json::Value* value = member(dictionary, key);
  if (value == nullptr || value->kind() != json::Value::Kind::string) return std::nullopt;
  return value->asString();
}

// A number read as an integer: integers as they are, reals only when they hold a whole number
// (writers store such numbers either way). Booleans and everything else count as missing.
std::optional<std::int64_t> integer(const json::Value& dictionary, std::string_view key) {
  const json::Value* value = member(dictionary, key);
  if (value == nullptr) return std::nullopt;
  switch (value->kind()) {
    case json::Value::Kind::signedInteger:
      return value->asInt64();
    case json::Value::Kind::unsignedInteger:
      // Values above the signed maximum count as missing instead of wrapping to negative numbers.
      if (value->asUInt64() > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(value->asUInt64());
    case json::Value::Kind::floatNumber:
    case json::Value::Kind::doubleNumber: {
      const double number = value->asDouble();
      // 3.0 is read as 3, while 3.5, infinities and NaN count as missing. The magnitude test must
      // precede the cast, because converting an out-of-range real to an integer is undefined.
      if (!std::isfinite(number) || std::trunc(number) != number || std::fabs(number) >= 0x1p63)
        return std::nullopt;
      return static_cast<std::int64_t>(number);
    }
    default:
      return std::nullopt;
  }
}

// Bytes of 0x80 and above match neither test, so each byte of a multi-byte UTF-8 character is
// escaped separately.
bool isUnreservedInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("-._~!$&'()*+,;=:@/").find(static_cast<char>(c)) !=
         std::string_view::npos;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The standardized path and the path with its links resolved, both lower-cased.
std::vector<std::string> forms(const URL& url) {
  const std::string standardized = path(url);
  std::vector<std::string> result{unicode::lower(standardized)};
  // realpath allocates its result, which has to be released with free. It returns null when the
  // path does not resolve, for example for a missing file, and then only the standardized form is
  // compared.
  std::unique_ptr<char, decltype(&std::free)> resolved(realpath(standardized.c_str(), nullptr),
                                                       &std::free);
  if (resolved) result.push_back(unicode::lower(resolved.get()));
  return result;
}

// Makes the items of one tile list, at most `tileLimit` of them; tiles that give none do not count.
std::vector<DockItem> items(const json::Value* tiles, std::string_view home, const Exists& exists,
                            const Make& make) {
  std::vector<DockItem> result;
  if (tiles == nullptr || !tiles->isArray()) return result;
  for (const json::Value& tile : tiles->asArray()) {
    // The limit applies to finished items, so unreadable tiles early in the list do not use up
    // places.
    if (!tile.isObject() || result.size() >= tileLimit) continue;
    if (std::optional<DockItem> made = item(tile, home, exists, make))
      result.push_back(std::move(*made));
  }
  return result;
}

// The text that identifies an item for its ID. Name and members are left out, so a changed label
// or an altered group keeps the ID; a missing bundle identifier or path counts as an empty one.
std::string identityKey(const DockItem& item) {
  std::string key(caseName(item.kind));
  key += '|';
  key += item.bundleID.value_or("");
  key += '|';
  key += item.path.value_or("");
  key += '|';
  if (item.kind == DockItemKind::spacer) {
    const SpacerSize size = item.effectiveSpacerSize();
    key += size == SpacerSize::large      ? "large"
           : size == SpacerSize::flexible ? "flexible"
                                          : "small";
  }
  return key;
}

// Hands out the IDs of one layout. Both tables are shared by the top level and all groups, so IDs
// are unique across the whole list, while the scope prefix keeps the counting of each group apart.
struct StableIDs {
  std::unordered_map<std::string, std::uint64_t> counts;
  std::unordered_set<Uuid> given;

  void assign(std::vector<DockItem>& items, const std::string& scope) {
    for (DockItem& item : items) {
      const std::string base = scope + identityKey(item);
      // Counting starts at 0: two identical small spacers in one scope end in #0 and #1 and so get
      // different IDs. Removing the first gives its ID to the second.
      const std::uint64_t n = counts[base]++;
      const std::string key = base + "#" + std::to_string(n);
      Uuid id = stableID(key);
      // If two keys ever hash to the same ID, the later item gets a random one; uniqueness is put
      // before stability here.
      if (given.contains(id)) id = Uuid::random();
      given.insert(id);
      item.id = id;
      // Members are scoped by the group's numbered key, so the same app in two otherwise identical
      // groups gets two IDs.
      if (item.members) assign(*item.members, key + "/");
    }
  }
};

}  // namespace

ReadError::ReadError(Case value)
    : Error("The macOS Dock's preferences are not a dictionary."), value(value) {}

URL fileURL(std::string_view path, bool isDirectory) {
  // Standardizing comes before the slash is appended, and the root is left alone because it
  // already ends in one.
  std::string standardized = FilePath::standardized(path);
  if (isDirectory && standardized != "/") standardized += '/';
  std::string encoded;
  for (const char c : standardized) {
    const auto byte = static_cast<unsigned char>(c);
    // A space becomes %20, and a percent sign in a file name becomes %25, so decoding the URL
    // gives the name back unchanged.
    if (isUnreservedInPath(byte)) {
      encoded += c;
    } else {
      static constexpr char hex[] = "0123456789ABCDEF";
      encoded += '%';
      encoded += hex[byte >> 4];
      encoded += hex[byte & 0xF];
    }
  }
  URL url;
  url.scheme = "file";
  url.host = "";
  url.path = std::move(encoded);
  return url;
}

std::string path(const URL& file) {
  // Escapes are decoded before standardizing, so escaped dots and slashes are treated like plain
  // ones.
  return FilePath::standardized(FilePath::percentDecoded(file.path));
}

URL preferencesFolder(std::string_view home) {
  return fileURL(FilePath::appending(home, "Library/Preferences"), true);
}

URL fileURL(std::string_view home) {
  return fileURL(FilePath::appending(FilePath::appending(home, "Library/Preferences"), fileName),
                 false);
}

bool isDockPreferencesFile(const URL& url, std::string_view home) {
  const std::vector<std::string> given = forms(url);
  const std::vector<std::string> file = forms(fileURL(home));
  // One shared form is enough, so the file is recognized whether a link lies in the given path or
  // in the home folder's path.
  for (const std::string& form : given)
    if (std::find(file.begin(), file.end(), form) != file.end()) return true;
  return false;
}

json::Value preferences(std::string_view fromPlist) {
  json::Value root = PropertyList::parse(fromPlist);
  if (!root.isObject()) throw ReadError::notADictionary();
  return root;
}

std::optional<DockLayout> layout(const json::Value& preferences,
                                 const std::optional<DockItem>& finder, bool includeTrash,
                                 std::string_view home, const Exists& exists, const Make& make) {
  const json::Value* apps = member(preferences, "persistent-apps");
  if (apps == nullptr || !apps->isArray()) return std::nullopt;
  std::vector<DockItem> result;
  if (finder) result.push_back(*finder);
  for (DockItem& app : items(apps, home, exists, make)) result.push_back(std::move(app));
  // A missing or malformed list of others counts as empty, unlike the app list, without which
  // there is no layout.
  std::vector<DockItem> others =
      items(member(preferences, "persistent-others"), home, exists, make);
  if (!result.empty() && (!others.empty() || includeTrash)) result.push_back(DockItem::separator());
  for (DockItem& other : others) result.push_back(std::move(other));
  if (includeTrash) result.push_back(DockItem::trash());
  return DockLayout(std::move(result));
}

std::optional<DockItem> item(const json::Value& fromTile, std::string_view home,
                             const Exists& exists, const Make& make) {
  const std::string type = text(fromTile, "tile-type").value_or("");
  // The small and flexible types also end in "spacer-tile", so they must be tested before the
  // suffix check below, which would make them large.
  if (type == "small-spacer-tile" || type == "flex-spacer-tile")
    return DockItem::spacer(SpacerSize::small);
  if (endsWith(type, "spacer-tile")) return DockItem::spacer(SpacerSize::large);

  const json::Value* data = member(fromTile, "tile-data");
  if (data == nullptr || !data->isObject()) return std::nullopt;
  const json::Value* fileData = member(*data, "file-data");
  if (fileData == nullptr || !fileData->isObject()) return std::nullopt;
  const std::optional<std::string> address = text(*fileData, "_CFURLString");
  if (!address) return std::nullopt;

  std::optional<URL> url;
  // Type 0 marks the text as a plain path, which still has to be percent-encoded. A missing type
  // is not equal to 0, so the text is then parsed as a URL.
  if (integer(*fileData, "_CFURLStringType") == 0) {
    url = fileURL(*address, false);
  } else {
    url = URL::parse(*address);
  }
  if (!url || unicode::lower(url->scheme) != "file") return std::nullopt;

  const bool isDirectoryTile = type == "directory-tile";
  const std::string targetPath = path(*url);
  DockItem result;
  if (exists(targetPath)) {
    result = make(*url);
    // Only a plain file is turned into a folder; an app or other kind chosen by the caller's
    // function stays.
    if (isDirectoryTile && result.kind == DockItemKind::file) result.kind = DockItemKind::folder;
  } else {
    result = DockItem{.id = Uuid::random(),
                      .kind = isDirectoryTile ? DockItemKind::folder : DockItemKind::file};
    result.path = targetPath;
    result.name = text(*data, "file-label");
    const std::optional<std::string> bundleID = text(*data, "bundle-identifier");
    // A missing target with a bundle identifier is kept as an app and returns here, before folder
    // options could apply.
    if (bundleID && !bundleID->empty()) {
      result.kind = DockItemKind::app;
      result.bundleID = bundleID;
      return result;
    }
  }
  // The kind decides, not the tile type: a target the caller made a folder gets the options even
  // from another type of tile.
  if (result.kind == DockItemKind::folder) applyFolderOptions(*data, result, home);
  return result;
}

std::optional<DockLayout> mirrorLayout(const json::Value& preferences,
                                       const std::optional<DockItem>& finder, bool includeTrash,
                                       std::string_view home, const Exists& exists,
                                       const Make& make) {
  std::optional<DockLayout> read = layout(preferences, finder, includeTrash, home, exists, make);
  if (!read) return std::nullopt;
  // Sanitizing has to precede the IDs, since occurrence numbers and group scopes must describe the
  // list as it finally stands.
  read->sanitize(300, 64, 600);
  return withStableIDs(*read);
}

void applyFolderOptions(const json::Value& of, DockItem& to, std::string_view home) {
  // Any other or missing view number clears the style, including one already set by the caller's
  // function.
  to.stackStyle = integer(of, "showas") == 1 ? std::optional(StackStyle::fan) : std::nullopt;
  // A missing arrangement becomes -1 and so falls to the default, sorting by name.
  switch (integer(of, "arrangement").value_or(-1)) {
    case 2:
      to.sortKey = StackSortKey::dateAdded;
      break;
    case 3:
      to.sortKey = StackSortKey::dateModified;
      break;
    case 4:
      to.sortKey = StackSortKey::dateCreated;
      break;
    case 5:
      to.sortKey = StackSortKey::kind;
      break;
    default:
      to.sortKey.reset();  // by name
      break;
  }
  // A missing number does not equal 0, so the tile icon then stays as it was.
  if (integer(of, "displayas") == 0 && to.path && !isProtectedFolder(*to.path, home))
    to.tileIcon = StackTileIcon::stack;
  to = to.canonicalized();
}

bool isProtectedFolder(std::string_view path, std::string_view home) {
  const std::string standardized = FilePath::standardized(path);
  const std::string roots[] = {
      FilePath::appending(home, "Desktop"),
      FilePath::appending(home, "Documents"),
      FilePath::appending(home, "Downloads"),
      FilePath::appending(home, "Library/Mobile Documents"),
      FilePath::appending(home, "Library/CloudStorage"),
      "/Volumes",
  };
  for (const std::string& root : roots) {
    if (standardized == root) return true;
    // The slash test keeps neighbours out: with home /Users/a, /Users/a/Desktop/x is inside, but
    // /Users/a/Desktop2 is not.
    if (standardized.size() > root.size() && standardized.compare(0, root.size(), root) == 0 &&
        standardized[root.size()] == '/')
      return true;
  }
  return false;
}

DockLayout withStableIDs(const DockLayout& layout) {
  DockLayout result = layout;
  // Fresh counters for each call are what make equal layouts receive equal IDs.
  StableIDs ids;
  ids.assign(result.items, "");
  return result;
}

Uuid stableID(std::string_view key) {
  constexpr std::uint64_t prime = 0x100000001b3;
  std::uint64_t h1 = 0xcbf29ce484222325;
  std::uint64_t h2 = 0x6c62272e07bb0142;
  // Both halves read the same bytes but start from different values, and the second also rotates
  // left by 7 bits after each step, so they do not run in parallel. Unsigned multiplication wraps
  // modulo 2^64, which the hash relies on.
  const auto mix = [&](unsigned char byte) {
    h1 = (h1 ^ byte) * prime;
    const std::uint64_t x = (h2 ^ byte) * prime;
    h2 = (x << 7) | (x >> 57);
  };
  // The prefix is part of every hash, so changing it, or the way keys are built, would change the
  // IDs of items already mirrored.
  for (const char c : std::string_view("pelmora.macos-dock|")) mix(static_cast<unsigned char>(c));
  for (const char c : key) mix(static_cast<unsigned char>(c));
  std::array<std::uint8_t, 16> bytes{};
  for (int i = 0; i < 8; ++i) {
    // Taking the highest byte first by shifting makes the result independent of the machine's byte
    // order.
    bytes[i] = static_cast<std::uint8_t>(h1 >> (56 - 8 * i));
    bytes[8 + i] = static_cast<std::uint8_t>(h2 >> (56 - 8 * i));
  }
  // The upper four bits become version 8 and the top two bits of byte 8 become the variant 10:
  // 0x3C turns into 0x8C here, and 0xFF into 0xBF below.
  bytes[6] = static_cast<std::uint8_t>(0x80 | (bytes[6] & 0x0F));
  bytes[8] = static_cast<std::uint8_t>(0x80 | (bytes[8] & 0x3F));
  return Uuid::fromBytes(bytes);
}

}  // namespace vidoduro::SystemDockContents
