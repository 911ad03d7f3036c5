#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarnwickWeatherLocation/DockWeatherLocation.hpp"
#include "VidoDuro/Content/DockAction.hpp"
#include "VidoDuro/Content/DockItemKind.hpp"
#include "VidoDuro/Content/DockWidget.hpp"
#include "VidoDuro/Content/GroupClickMode.hpp"
#include "VidoDuro/Content/SpacerSize.hpp"
#include "VidoDuro/Content/StackSortKey.hpp"
#include "VidoDuro/Content/StackStyle.hpp"
#include "VidoDuro/Content/StackTileIcon.hpp"
#include "VidoDuro/Content/StackTint.hpp"
#include "VidoDuro/Content/URL.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/Uuid.hpp"

namespace vidoduro {

// One tile of a dock list: an app, folder, file, separator, the Trash, a group of tiles, a
// spacer, a widget, a web link or an action.
//
// A tile has an identity and a kind; its 18 attributes are optional and an absent attribute
// means its default. Which attributes a kind uses is fixed by `canonicalized()`; a tile may hold
// others (they are kept when read and written) until it is canonicalized.
//
// Build one with designated initialisers (`DockItem{.id = ..., .kind = DockItemKind::file,
// .path = "/x"}`) or with the factories, which give it a fresh random id.
struct DockItem {
  Uuid id;
  DockItemKind kind = DockItemKind::app;
  std::optional<std::string> path;         // file-system path of an app, folder or file
  std::optional<std::string> bundleID;
  std::optional<std::string> name;         // the tile's own title
  std::optional<Bytes> bookmark;           // bookmark data of the target
  std::optional<std::string> iconAssetID;  // a custom icon asset of the document, shown instead of an app's icon
  std::optional<StackStyle> stackStyle;
  std::optional<StackSortKey> sortKey;
  std::optional<bool> sortAscending;
  std::optional<StackTileIcon> tileIcon;
  std::optional<std::string> symbol;       // the symbol a group tile shows
  std::optional<std::vector<DockItem>> members;  // a group's tiles, in order
  std::optional<SpacerSize> spacerSize;
  std::optional<StackTint> tint;
  std::optional<DockWidget> widget;
  std::optional<std::string> url;          // a link's address, as absolute URL text
  std::optional<DockAction> action;
  std::optional<tarnwick::DockWeatherLocation> weatherLocation;
  std::optional<GroupClickMode> groupClick;

  // ---- factories (fresh random id; attributes not named stay absent)
  static DockItem app(std::string path, std::optional<std::string> bundleID = std::nullopt,
                      std::optional<std::string> name = std::nullopt);
  static DockItem separator();
  static DockItem trash();
  // `small`, the default, is stored absent.
  static DockItem spacer(SpacerSize size);
  // The member list is stored as given; an empty list stays an empty list.
  static DockItem group(std::optional<std::string> name, std::vector<DockItem> members);
  static DockItem widgetTile(DockWidget widget);
  // `url` is the absolute text of the URL without any user name or password.
  static DockItem link(const URL& url, std::optional<std::string> name = std::nullopt);

  // ---- derived values
  StackStyle effectiveStackStyle() const { return stackStyle.value_or(StackStyle::automatic); }
  StackSortKey effectiveSortKey() const { return sortKey.value_or(StackSortKey::name); }
  bool effectiveSortAscending() const { return sortAscending.value_or(naturallyAscending(effectiveSortKey())); }
  StackTileIcon effectiveTileIcon() const { return tileIcon.value_or(StackTileIcon::standard); }
  SpacerSize effectiveSpacerSize() const { return spacerSize.value_or(SpacerSize::small); }
  // `members`, or an empty list, for any kind.
  std::vector<DockItem> groupMembers() const { return members.value_or(std::vector<DockItem>{}); }
  // A group whose click opens every member.
  bool isBundle() const { return kind == DockItemKind::group && groupClick == GroupClickMode::openAll; }
  // For a link tile: the URL of `url` when the text is a link in its stored form, else nothing.
  std::optional<URL> linkURL() const;

  // ---- comparison and cleaning
  // All 20 properties equal, id included; texts compare as canonically equivalent Unicode (so
  // composed and decomposed accents match) with letter case counting; members in order.
  bool operator==(const DockItem& other) const;
  // Whether the two tiles point at the same thing: the layout edits refuse such duplicates.
  bool sameTarget(const DockItem& other) const;
  // The tile with only the attributes its kind uses and the folder and spacer options that equal
  // their defaults stored absent. Group members are left as they are.
  DockItem canonicalized() const;
  // A copy with only texts and sizes cleaned: canonicalized (a non-group keeps a non-empty member
  // list), name and weather location name cleaned and clipped, an unusable bundle id, an
  // oversized bookmark and a group's invalid symbol made absent, a member's stack attributes
  // absent, members cleaned as members. Ids, paths, URLs, counts and order never change.
  DockItem withCleanValues(bool asMember) const;

  // ---- coding
  // Reads leniently: a presentation attribute that cannot be read becomes absent; an unreadable
  // identity, kind, target or required payload fails the tile (a lenient list then leaves it out
  // and records it in the read's ledger). Texts are taken as they stand.
  static DockItem decode(const json::Decoder& in);
  // "id" and "kind", then each present attribute in declaration order; absent ones are left out.
  json::Value encode() const;
  // The same members, to a json::TreeMembers or json::StreamMembers (JsonMembers.hpp).
  template <class Members>
  void encodeMembers(Members& out) const;
};

namespace DockItemReasons {
inline constexpr std::string_view missingID = "a stored entry needs its ID";
inline constexpr std::string_view unknownWidget = "a widget needs a known widget name";
inline constexpr std::string_view missingAction = "an action tile needs a known action";
inline constexpr std::string_view missingAddress = "a link needs a web address";
inline constexpr std::string_view unknownTint = "an unknown colour of a group or folder is shown as no colour";
}  // namespace DockItemReasons

}  // namespace vidoduro
