/*
 * Builds, compares, cleans, reads and writes dock tiles. One struct serves each kind, so the kind
 * decides which attributes count: canonicalized copies just those, sameTarget picks the ones that
 * identify a target, and decode insists on the payload a widget, link or action needs. Decoding
 * separates attributes that fail the tile from those that quietly fall back to a default, with
 * some losses noted in a ledger found through the decoder. Writing goes through encodeMembers,
 * which calls itself for group members.
 */
#include "VidoDuro/Content/DockItem.hpp"

#include <utility>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Content/WeatherLocationCoding.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

// Equal bytes settle the common case cheaply; only differing texts need the Unicode comparison,
// which matches a composed é with an e followed by a combining accent.
bool sameText(const std::string& a, const std::string& b) { return a == b || unicode::canonicallyEqual(a, b); }

// Absent matches only absent: an empty text is a different value.
bool sameText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (!a || !b) return !a && !b;
  return sameText(*a, *b);
}

// The name compares as text, the coordinates exactly, without a tolerance.
bool samePlace(const std::optional<tarnwick::DockWeatherLocation>& a,
               const std::optional<tarnwick::DockWeatherLocation>& b) {
  if (!a || !b) return !a && !b;
  return sameText(a->name, b->name) && a->latitude == b->latitude && a->longitude == b->longitude;
}

CodingPath pathWith(const json::Decoder& in, std::string_view key) {
  CodingPath path = in.codingPath();
  path.emplace_back(key);
  return path;
}

// Fails the tile being read, with the error placed at the given key below the tile's own path.
[[noreturn]] void corruptedAt(const json::Decoder& in, std::string_view key, std::string_view description) {
  throw DecodingError(DecodingError::Kind::dataCorrupted, pathWith(in, key), std::string(description));
}

// Expects the path of a tile, not of its list. The first member of the third tile has "members"
// among its steps and gives true; the group itself does not. Index steps are skipped before their
// text is asked for.
bool isGroupMember(const CodingPath& path) {
  for (const auto& key : path) {
    if (!key.isIndex() && key.text() == "members") return true;
  }
  return false;
}

// The identity of a stored tile that has none. Inside the canonical structure that is a fault of
// the document; elsewhere (older documents) the tile gets a new identity.
Uuid missingTileID(const json::Decoder& in) {
  const CodingPath path = in.codingPath();
  // Entries of the canonical (tabs) structure must carry their identity.
  if (LegacyIdentityContext::isCanonical(path)) {
    throw CanonicalStructureError(pathText(pathWith(in, "id")), std::string(DockItemReasons::missingID));
  }
  // A context, when the read has one, chooses the identity from the tile's path. Without one the
  // identity is random, so reading the same text twice gives tiles that compare unequal.
  if (auto* c = LegacyIdentityContext::of(in)) return c->missingID(pathText(in.codingPath()));
  return Uuid::random();
}

// The sortAscending that a folder's remaining sort key implies.
bool naturalDirection(const std::optional<StackSortKey>& key) {
  // An absent key counts as sorting by name, which lets canonicalized ask after it has dropped a
  // default key.
  return naturallyAscending(key.value_or(StackSortKey::name));
}

}  // namespace

// ---- factories

DockItem DockItem::app(std::string path, std::optional<std::string> bundleID, std::optional<std::string> name) {
  DockItem item{.id = Uuid::random(), .kind = DockItemKind::app};
  item.path = std::move(path);
  item.bundleID = std::move(bundleID);
  item.name = std::move(name);
  return item;
}

DockItem DockItem::separator() { return DockItem{.id = Uuid::random(), .kind = DockItemKind::separator}; }

DockItem DockItem::trash() { return DockItem{.id = Uuid::random(), .kind = DockItemKind::trash}; }

DockItem DockItem::spacer(SpacerSize size) {
  DockItem item{.id = Uuid::random(), .kind = DockItemKind::spacer};
  // Leaving small absent gives the same form that canonicalized produces, so a fresh spacer does
  // not differ from its cleaned copy.
  if (size != SpacerSize::small) item.spacerSize = size;
  return item;
}

DockItem DockItem::group(std::optional<std::string> name, std::vector<DockItem> members) {
  DockItem item{.id = Uuid::random(), .kind = DockItemKind::group};
  item.name = std::move(name);
  item.members = std::move(members);
  return item;
}

DockItem DockItem::widgetTile(DockWidget widget) {
  DockItem item{.id = Uuid::random(), .kind = DockItemKind::widget};
  item.widget = widget;
  return item;
}

DockItem DockItem::link(const URL& url, std::optional<std::string> name) {
  DockItem item{.id = Uuid::random(), .kind = DockItemKind::link};
  // A stored link never holds a user name or password, also when the caller built the URL
  // itself rather than taking it from DockLink::url.
  URL withoutCredentials = url;
  // The caller's URL is const and stays untouched; only the copy loses its credentials before it
  // becomes text.
  withoutCredentials.user.reset();
  withoutCredentials.password.reset();
  item.url = withoutCredentials.absoluteString();
  item.name = std::move(name);
  return item;
}

// ---- derived values

std::optional<URL> DockItem::linkURL() const {
  if (kind != DockItemKind::link || !url) return std::nullopt;
  // The text must survive a round trip: it is parsed, written out again and compared byte for
  // byte. Text that parses but would be written differently gives nothing.
  auto parsed = DockLink::url(*url);
  if (!parsed || parsed->absoluteString() != *url) return std::nullopt;
  return parsed;
}

// ---- comparison and cleaning

bool DockItem::operator==(const DockItem& other) const {
  // Cheap comparisons come first, so tiles with different ids leave before any text or member list
  // is looked at.
  if (id != other.id || kind != other.kind) return false;
  if (!sameText(path, other.path) || !sameText(bundleID, other.bundleID) || !sameText(name, other.name)) return false;
  if (bookmark != other.bookmark || !sameText(iconAssetID, other.iconAssetID)) return false;
  if (stackStyle != other.stackStyle || sortKey != other.sortKey || sortAscending != other.sortAscending ||
      tileIcon != other.tileIcon) {
    return false;
  }
  // Comparing the member lists comes back to this operator for each pair of members, so their ids
  // count as well.
  if (!sameText(symbol, other.symbol) || members != other.members) return false;
  if (spacerSize != other.spacerSize || tint != other.tint || widget != other.widget) return false;
  if (!sameText(url, other.url) || action != other.action) return false;
  return samePlace(weatherLocation, other.weatherLocation) && groupClick == other.groupClick;
}

bool DockItem::sameTarget(const DockItem& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case DockItemKind::app:
      // When both apps have a bundle ID it alone decides, so two copies at different paths are the
      // same target. If either lacks one, the paths decide, and a missing path matches nothing.
      if (bundleID && other.bundleID) return sameText(*bundleID, *other.bundleID);
      return path && other.path && sameText(*path, *other.path);
    case DockItemKind::folder:
    case DockItemKind::file:
      return path && other.path && sameText(*path, *other.path);
    case DockItemKind::separator:
    case DockItemKind::group:
    case DockItemKind::spacer:
      // These point at nothing outside the list, so a dock may hold several of them.
      return false;
    case DockItemKind::trash:
      return true;
    case DockItemKind::widget:
      // The same widget for two different places counts as two targets.
      return widget == other.widget && samePlace(weatherLocation, other.weatherLocation);
    case DockItemKind::link:
      return url && other.url && sameText(*url, *other.url);
    case DockItemKind::action:
      // Sequences are left out: two equal ones are still not the same target.
      return action && other.action && *action == *other.action && action->kind != DockActionKind::sequence;
  }
  return false;
}

DockItem DockItem::canonicalized() const {
  // Starts from a bare tile and copies in what the kind uses, so an attribute not listed under a
  // kind is dropped. A new attribute has to be added here for the kinds that use it, or cleaning
  // loses it.
  DockItem c{.id = id, .kind = kind};
  switch (kind) {
    case DockItemKind::app:
      c.path = path;
      c.bundleID = bundleID;
      c.name = name;
      c.bookmark = bookmark;
      c.iconAssetID = iconAssetID;
      break;
    case DockItemKind::folder:
      c.path = path;
      c.bundleID = bundleID;
      c.name = name;
      c.bookmark = bookmark;
      c.tint = tint;
      if (stackStyle != StackStyle::automatic) c.stackStyle = stackStyle;
      if (sortKey != StackSortKey::name) c.sortKey = sortKey;
      if (tileIcon != StackTileIcon::standard) c.tileIcon = tileIcon;
      // Compares with c.sortKey, so it must follow the line that sets it. A folder sorted by name
      // in that key's natural direction ends with both attributes absent; the opposite direction
      // is kept.
      if (sortAscending && *sortAscending != naturalDirection(c.sortKey)) c.sortAscending = sortAscending;
      break;
    case DockItemKind::file:
      c.path = path;
      c.bundleID = bundleID;
      c.name = name;
      c.bookmark = bookmark;
      break;
    case DockItemKind::separator:
    case DockItemKind::trash:
      c.name = name;
      break;
    case DockItemKind::group:
      c.name = name;
      c.symbol = symbol;
      c.tint = tint;
      if (stackStyle != StackStyle::automatic) c.stackStyle = stackStyle;
      // An absent member list becomes an empty one, so a canonical group has a list in either
      // case.
      c.members = groupMembers();
      if (groupClick == GroupClickMode::openAll) c.groupClick = groupClick;
      break;
    case DockItemKind::spacer:
      if (spacerSize != SpacerSize::small) c.spacerSize = spacerSize;
      break;
    case DockItemKind::widget:
      c.widget = widget;
      c.weatherLocation = weatherLocation;
      break;
    case DockItemKind::link:
      c.name = name;
      c.url = url;
      break;
    case DockItemKind::action:
      c.name = name;
      c.action = action;
      break;
  }
  return c;
}

// ---- coding

DockItem DockItem::decode(const json::Decoder& in) {
  DockItem item;
  // Identity, kind and targets: unreadable fails the tile.
  if (auto id = in.optional<Uuid>("id")) item.id = *id;
  else item.id = missingTileID(in);
  // The identity is settled before the kind, so a canonical entry lacking both reports the missing
  // identity.
  item.kind = in.required<DockItemKind>("kind");
  in.optional("path", item.path);
  in.optional("bundleID", item.bundleID);
  in.optional("name", item.name);
  in.optional("bookmark", item.bookmark);
  in.optional("iconAssetID", item.iconAssetID);

  // Presentation: unreadable means the default.
  in.lenient("stackStyle", item.stackStyle);
  in.lenient("sortKey", item.sortKey);
  in.lenient("sortAscending", item.sortAscending);
  in.lenient("tileIcon", item.tileIcon);
  in.lenient("symbol", item.symbol);
  in.lenient("spacerSize", item.spacerSize);
  in.lenient("tint", item.tint);
  // Only openAll on a group is kept. Any other value, and the attribute on another kind, ends up
  // absent just as canonicalized would leave it.
  if (item.kind == DockItemKind::group && in.lenient<GroupClickMode>("groupClick") == GroupClickMode::openAll) {
    item.groupClick = GroupClickMode::openAll;
  }

  // Payloads.
  in.lenient("widget", item.widget);
  // The lenient read leaves an unknown name absent, so an unknown and a missing widget fail with
  // the same reason. On a tile of another kind the attribute is simply absent.
  if (item.kind == DockItemKind::widget && !item.widget) corruptedAt(in, "widget", DockItemReasons::unknownWidget);
  in.optional("action", item.action);
  in.optional("weatherLocation", item.weatherLocation);
  if (item.kind == DockItemKind::action && !item.action) corruptedAt(in, "action", DockItemReasons::missingAction);
  in.lenient("url", item.url);
  // Runs after the lenient read, so an unreadable address fails a link tile here but costs other
  // kinds only the attribute.
  if (item.kind == DockItemKind::link && !DockLink::isValid(item.url)) {
    corruptedAt(in, "url", DockItemReasons::missingAddress);
  }

  // The ledger is looked up only where it is needed: most tiles have neither a tint nor members.
  if (!item.tint && in.hasValue("tint")) {
    if (DecodeLedger* ledger = DecodeLedger::of(in)) {
      ledger->append(SettingsReadIssue{pathText(pathWith(in, "tint")), std::string(DockItemReasons::unknownTint), 0});
    }
  }

  // A member's own members are never read: groups do not nest. (The path is only built when
  // there are members to look at: it costs an allocation per step.)
  if (auto list = in.nestedIfPresent("members")) {
    // Tests the tile's own path, which does not yet include its "members" key, so a top-level
    // group passes and a group inside a group keeps no members.
    if (!isGroupMember(in.codingPath())) {
      if (list->kind() == json::Decoder::Kind::array) {
        // A member that cannot be read is left out without failing the group around it.
        item.members = decodeLossyList<DockItem>(*list);
      } else if (DecodeLedger* ledger = DecodeLedger::of(in)) {
        // With a ledger, a value that is not a list is recorded there and the tile lives on
        // without members; otherwise it is reported as a type mismatch.
        ledger->drop(list->codingPath());
      } else {
        list->typeMismatch("an array of tiles");
      }
    }
  }
  return item;
}

json::Value DockItem::encode() const {
  return json::treeOf(*this);
}

template <class Members>
void DockItem::encodeMembers(Members& out) const {
  // Exactly the members written: no regrowing, and no unused room in a tree of thousands of tiles.
  const auto present = [](const auto&... field) {
    // Counts the attributes that hold a value, starting from zero so the sum has the right type.
    return (std::size_t{0} + ... + std::size_t{field.has_value()});
  };
  // The 2 stands for id and kind, so an app with just a path and a name reserves 4. An attribute
  // written below must be listed here too, or the reserved room falls short.
  out.reserve(2 + present(path, bundleID, name, bookmark, iconAssetID, stackStyle, sortKey,
                          sortAscending, tileIcon, symbol, members, spacerSize, tint, widget, url,
                          action, weatherLocation, groupClick));
  char idText[Uuid::textLength];
  id.writeText(idText);
  // The buffer is passed with its explicit length, as it has no room for a terminating zero.
  out.text("id", std::string_view(idText, sizeof idText));
  out.add("kind", json::Value(caseName(kind)));
  out.fieldIfPresent("path", path);
  out.fieldIfPresent("bundleID", bundleID);
  out.fieldIfPresent("name", name);
  out.addIfPresent("bookmark", bookmark);
  out.fieldIfPresent("iconAssetID", iconAssetID);
  out.addIfPresent("stackStyle", stackStyle);
  out.addIfPresent("sortKey", sortKey);
  out.addIfPresent("sortAscending", sortAscending);
  out.addIfPresent("tileIcon", tileIcon);
  out.fieldIfPresent("symbol", symbol);
  // Members are written by the same function at whatever depth they hold, although decode would
  // drop the members of a member.
  out.listIfPresent("members", members, [](const DockItem& member, auto& m) { member.encodeMembers(m); });
  out.addIfPresent("spacerSize", spacerSize);
  out.addIfPresent("tint", tint);
  out.addIfPresent("widget", widget);
  out.fieldIfPresent("url", url);
  out.addIfPresent("action", action);
  out.addIfPresent("weatherLocation", weatherLocation);
  out.addIfPresent("groupClick", groupClick);
}

// The template's body is visible only here, so each output type used elsewhere needs its own
// instantiation, or the program will not link.
template void DockItem::encodeMembers(json::TreeMembers&) const;
template void DockItem::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
