// Making item lists safe to keep: the full repair of a list read from outside, and the lighter
// cleaning of texts and sizes that normalisation applies to every stored list.
#include <set>

#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Content/DockTabSet.hpp"
#include "VidoDuro/Settings/DockSettingsLimits.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {
namespace {

// Counted in bytes, which equals characters here because `cleanSymbol` accepts only ASCII.
constexpr std::int64_t maxSymbolLength = 64;

// The kinds identified by a path. `sanitize` filters members through this and `keepTarget` before
// they reach `KeptTargets`, which reads the path without checking it.
bool hasTargetKind(DockItemKind kind) {
  return kind == DockItemKind::app || kind == DockItemKind::folder || kind == DockItemKind::file;
}

std::optional<std::string> cleanName(const std::optional<std::string>& name) {
  if (!name) return std::nullopt;
  std::string limited = TextHygiene::limited(*name);
  // A name with nothing left after cleaning becomes absent, so no empty name is stored.
  if (limited.empty()) return std::nullopt;
  return limited;
}

void cleanBundleAndBookmark(DockItem& item) {
  if (item.bundleID) {
    std::string cleaned = TextHygiene::clean(*item.bundleID);
    // An oversized bundle id is dropped whole instead of being cut, since a shortened id would be
    // a different id. The bookmark below is treated the same way.
    if (cleaned.empty() ||
        static_cast<std::int64_t>(cleaned.size()) > DockSettingsLimits::maxNameLength)
      item.bundleID.reset();
    else
      item.bundleID = std::move(cleaned);
  }
  if (item.bookmark &&
      static_cast<std::int64_t>(item.bookmark->size()) > DockSettingsLimits::maxBookmarkSize)
    item.bookmark.reset();
}

// A usable target: an absolute path within the length limit holding no C0 control and no DEL.
// The bundle id and bookmark rules are applied on the way; they never make a target unusable.
bool keepTarget(DockItem& item) {
  // The emptiness test must come before `front`, which is undefined on an empty string. The length
  // is counted in bytes.
  if (!item.path || item.path->empty() || item.path->front() != '/' ||
      static_cast<std::int64_t>(item.path->size()) > DockSettingsLimits::maxPathLength)
    return false;
  // Read as unsigned char: where plain char is signed, the bytes of non-ASCII UTF-8 text would be
  // negative, fall below 0x20 and make every such path unusable.
  for (unsigned char c : *item.path) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  cleanBundleAndBookmark(item);
  return true;
}

void cleanSymbol(DockItem& item) {
  if (!item.symbol) return;
  // A reference into the optional, so the symbol may be reset only after the loop has finished
  // reading it.
  const std::string& s = *item.symbol;
  bool valid = !s.empty() && static_cast<std::int64_t>(s.size()) <= maxSymbolLength;
  for (char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.')) valid = false;
  }
  if (!valid) item.symbol.reset();
}

void clearStackAttributes(DockItem& item) {
  item.stackStyle.reset();
  item.sortKey.reset();
  item.sortAscending.reset();
  item.tileIcon.reset();
  item.tint.reset();
}

// The targets of the members kept in one group, indexed so that a group of any size is checked in
// one pass: the same answers as DockItem::sameTarget against every kept member (apps compare by
// bundle id when both have one, else by path; folders and files by path; texts canonically).
class KeptTargets {
 public:
  // Take a kept app with bundle id "a" at path P. A candidate with bundle id "b" at P is new,
  // because both have ids and these differ. A candidate at P without a bundle id is a duplicate,
  // because then the paths decide. The member must have a path.
  bool contains(const DockItem& member) const {
    const std::string path = unicode::nfc(*member.path);
    switch (member.kind) {
      case DockItemKind::app:
        if (member.bundleID)
          return appBundles_.count(unicode::nfc(*member.bundleID)) != 0 ||
                 appPathsWithoutBundle_.count(path) != 0;
        return appPaths_.count(path) != 0;
      case DockItemKind::folder:
        return folderPaths_.count(path) != 0;
      default:
        return filePaths_.count(path) != 0;
    }
  }
  void insert(const DockItem& member) {
    std::string path = unicode::nfc(*member.path);
    switch (member.kind) {
      case DockItemKind::app:
        if (member.bundleID)
          appBundles_.insert(unicode::nfc(*member.bundleID));
        else
          appPathsWithoutBundle_.insert(path);
        // Every app's path goes in here, with or without a bundle id, for candidates that have
        // none. The move comes last because the branch above may still copy the path.
        appPaths_.insert(std::move(path));
        break;
      case DockItemKind::folder:
        folderPaths_.insert(std::move(path));
        break;
      default:
        filePaths_.insert(std::move(path));
        break;
    }
  }

 private:
  std::set<std::string> appBundles_, appPathsWithoutBundle_, appPaths_, folderPaths_, filePaths_;
};

// Keeps the ids of one `sanitize` call distinct across tiles and members alike. The first holder
// keeps its id, a later one gets a random id, which is recorded as well.
class FreshIDs {
 public:
  void give(DockItem& item) {
    if (!seen_.insert(item.id).second) {
      item.id = Uuid::random();
      seen_.insert(item.id);
    }
  }

 private:
  std::set<Uuid> seen_;
};

}  // namespace

void DockLayout::sanitize(std::int64_t itemLimit, std::int64_t groupLimit,
                          std::int64_t memberLimit) {
  FreshIDs ids;
  std::int64_t memberBudget = memberLimit;
  std::vector<DockItem> kept;
  // A negative limit is raised to 0 before the cast, where it would otherwise become a huge count.
  const std::size_t looked = std::min<std::size_t>(
      items.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, itemLimit)));
  kept.reserve(looked);
  for (std::size_t i = 0; i < looked; ++i) {
    DockItem item = items[i].canonicalized();
    ids.give(item);
    item.name = cleanName(item.name);
    bool keep = false;
    switch (item.kind) {
      case DockItemKind::separator:
      case DockItemKind::trash:
      case DockItemKind::spacer:
        keep = true;
        break;
      case DockItemKind::widget:
        keep = item.widget.has_value();
        break;
      case DockItemKind::link:
        if (item.url) {
          const auto parsed = DockLink::url(*item.url);
          keep = parsed && parsed->absoluteString() == *item.url;
        }
        break;
      case DockItemKind::action:
        keep = item.action.has_value();
        break;
      case DockItemKind::app:
      case DockItemKind::folder:
      case DockItemKind::file:
        keep = keepTarget(item);
        break;
      case DockItemKind::group: {
        keep = true;
        cleanSymbol(item);
        std::vector<DockItem> members;
        KeptTargets targets;
        const std::vector<DockItem> given = item.groupMembers();
        // Limits the members looked at, not those kept: with a limit of 64, the 65th is not
        // reached even if earlier ones were dropped.
        const std::size_t count = std::min<std::size_t>(
            given.size(), static_cast<std::size_t>(std::max<std::int64_t>(0, groupLimit)));
        for (std::size_t j = 0; j < count; ++j) {
          // The budget runs across all groups of the call. With 600, ten groups keeping 60 members
          // each use it up, and a later group stays but without members.
          if (memberBudget < 1) break;
          if (!hasTargetKind(given[j].kind)) continue;
          DockItem member = given[j].canonicalized();
          clearStackAttributes(member);
          member.name = cleanName(member.name);
          if (!keepTarget(member)) continue;
          // Must follow `keepTarget`, which guarantees the path and cleans the bundle id that is
          // compared here.
          if (targets.contains(member)) continue;
          targets.insert(member);
          // Only accepted members register an id, unlike top-level tiles, whose ids count even if
          // the tile is then dropped.
          ids.give(member);
          members.push_back(std::move(member));
          --memberBudget;
        }
        item.members = std::move(members);
        break;
      }
    }
    if (keep) kept.push_back(std::move(item));
  }
  items = std::move(kept);
}

void DockLayout::sanitize() {
  sanitize(DockSettingsLimits::maxItemsPerList, DockSettingsLimits::maxGroupMembers,
           DockSettingsLimits::maxGroupMembersPerList);
}

// The light counterpart of `sanitize`: it cleans values but does not itself drop a tile, test a
// path or change an id.
DockItem DockItem::withCleanValues(bool asMember) const {
  DockItem out = canonicalized();
  // Puts the original members of a non-group tile back after canonicalizing, so they are cleaned
  // below and not lost.
  if (kind != DockItemKind::group && members && !members->empty()) out.members = members;
  out.name = cleanName(out.name);
  if (out.weatherLocation)
    out.weatherLocation->name = TextHygiene::limited(out.weatherLocation->name);
  cleanBundleAndBookmark(out);
  if (out.kind == DockItemKind::group) cleanSymbol(out);
  if (asMember) clearStackAttributes(out);
  if (out.members) {
    // Passes true at every depth, so members at any level lose their stack attributes and tint.
    // Top-level tiles, cleaned with false, keep what canonicalizing left.
    for (DockItem& member : *out.members) member = member.withCleanValues(true);
  }
  return out;
}

DockTabSet DockTabSet::withCleanValues() const {
  DockTabSet out = *this;
  for (DockTab& tab : out.tabs) {
    // A tab name is stored even when cleaning leaves it empty, whereas an item's name then becomes
    // absent.
    tab.name = TextHygiene::limited(tab.name);
    for (DockItem& item : tab.layout.items) item = item.withCleanValues(false);
  }
  return out;
}

}  // namespace vidoduro
