// The JSON form of a dock: reading the current and the older documents, and writing with the
// older size keys projected for readers that know only those.
#include <cmath>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Storage/StoredOwnTabs.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {
namespace {

// The stored older size values, kept under "legacyAppearance" when the written older keys show
// the projected appearance instead.
struct LegacyAppearance {
  bool usesOwnIconSize;
  double iconSize;
  // Kept optional because absent and false differ: absent leaves the choice to a default, false is
  // the dock's own choice.
  std::optional<bool> magnification;

  // The flag and the size are written together without condition, so both are required; only the
  // magnification may be missing.
  static LegacyAppearance decode(const json::Decoder& in) {
    return LegacyAppearance{in.required<bool>("usesOwnIconSize"), in.required<double>("iconSize"),
                            in.optional<bool>("magnification")};
  }
  json::Value encode() const {
    json::Value out = json::Value::object();
    out.set("usesOwnIconSize", usesOwnIconSize)
        .set("iconSize", iconSize)
        .setIfPresent("magnification", magnification);
    return out;
  }
};

// The decoder's path leads to the dock object itself; the key is added to a copy so that an issue
// names the exact member.
std::string pathWith(const json::Decoder& in, std::string_view key) {
  CodingPath path = in.codingPath();
  path.emplace_back(key);
  return SettingsReadIssue::pathText(path);
}

// A selected tab: a text that is not a tab ID means the primary tab, noted in the read's ledger.
std::optional<Uuid> selectedTab(const json::Decoder& in, std::string_view key) {
  const std::optional<std::string> text = in.optional<std::string>(key);
  if (!text) return std::nullopt;
  if (std::optional<Uuid> id = Uuid::parse(*text)) return id;
  // Without a ledger the bad text is dropped silently; the result is the same absent selection.
  if (DecodeLedger* ledger = DecodeLedger::of(in)) {
    ledger->append(SettingsReadIssue{pathWith(in, key),
                                     std::string(DockConfigReasons::selectedTabNotAnID), 0});
  }
  return std::nullopt;
}

// The case a lenient text names, with the one value that is stored as absent left out.
template <class E>
std::optional<E> lenientExcept(const json::Decoder& in, std::string_view key, E storedAsAbsent) {
  const std::optional<E> value = in.lenient<E>(key);
  // An absent value never equals `storedAsAbsent` and passes through, so a missing key, an
  // unreadable text and the default's own name all come out absent.
  return value == storedAsAbsent ? std::nullopt : value;
}

// Used for reading and for writing, so a false held in memory or found in a document ends up as a
// missing key.
std::optional<bool> onlyTrue(std::optional<bool> value) {
  return value == true ? value : std::nullopt;
}

// Sizes are equal only when neither is NaN and their values are equal.
bool sameSize(double a, double b) { return !std::isnan(a) && !std::isnan(b) && a == b; }

}  // namespace

DockConfig DockConfig::decode(const json::Decoder& in, bool ignoringWindowSettings) {
  // Starts from the member defaults, without the empty override set that the public constructor
  // makes; members not assigned below, such as the window options when they are ignored, keep
  // those defaults.
  DockConfig out;
  // The presence of this key alone selects the tabs form; its content is read further down, after
  // the identity checks.
  const bool hasOwnTabs = in.contains("ownTabs");
  LegacyIdentityContext* identities = LegacyIdentityContext::of(in);

  // Identity.
  const std::optional<Uuid> id = in.optional<Uuid>("id");
  if (hasOwnTabs) {
    if (!id)
      throw CanonicalStructureError(pathWith(in, "id"), std::string(DockConfigReasons::needsID));
    // Two lists for one dock would leave it open which one holds the contents, so the dock fails
    // and neither is picked.
    if (in.contains("items")) {
      throw CanonicalStructureError(pathWith(in, "items"),
                                    std::string(DockConfigReasons::legacyListBesideTabs));
    }
    out.id = *id;
  } else if (id) {
    out.id = *id;
  } else {
    // The context is given the dock's path to supply the ID. Without a context the ID is random,
    // so reading the same document twice gives docks that compare unequal.
    out.id = identities ? identities->missingID(SettingsReadIssue::pathText(in.codingPath()))
                        : Uuid::random();
  }

  // The only key that both the tabs form and the older form must carry.
  out.displayUUID = in.required<std::string>("displayUUID");
  out.edge = in.optional<DockEdge>("edge").value_or(DockEdge::bottom);
  out.alignment = in.optional<DockAlignment>("alignment").value_or(DockAlignment::center);
  out.enabled = in.optional<bool>("enabled").value_or(true);
  out.usesOwnItems = in.optional<bool>("usesOwnItems").value_or(false);

  // Own tabs: the current form, or an older single list made into a one-tab set.
  if (hasOwnTabs) {
    out.ownTabs = in.required<StoredOwnTabs>("ownTabs").value;
  } else if (std::optional<DockLayout> list = in.optional<DockLayout>("items")) {
    // `singleTabSet` draws fresh IDs on each read; a context, when there is one, supplies the set
    // in its place.
    out.ownTabs = OwnTabs::initialized(identities ? identities->legacySet(std::move(*list))
                                                  : singleTabSet(std::move(*list)));
  } else {
    out.ownTabs = OwnTabs::uninitialized();
  }

  // Only the form of the ID is checked here, not whether a tab with that ID exists.
  out.selectedOwnTabID = selectedTab(in, "selectedOwnTabID");
  out.selectedSharedTabID = selectedTab(in, "selectedSharedTabID");

  // Tab options; the older two-valued style only when neither current key is there.
  if (in.contains("tabStripVisibility") || in.contains("tabSwitcher")) {
    // The writer puts "tabSelectionStyle" next to these keys for a strip shown `onDemand` as well.
    // Taking the style there would turn `onDemand` into `always`, so one current key, even an
    // unreadable one, is enough to ignore it.
    out.tabStripVisibility = in.lenient<TabStripVisibility>("tabStripVisibility");
    out.tabSwitcher = lenientExcept(in, "tabSwitcher", TabSwitcherPlacement::start);
  } else if (in.lenient<DockTabSelectionStyle>("tabSelectionStyle") ==
             DockTabSelectionStyle::strip) {
    out.tabStripVisibility = TabStripVisibility::always;
    out.tabSwitcher = TabSwitcherPlacement::off;
  }

  // Read before the older size values, because "legacyAppearance" counts only beside an override
  // set.
  out.appearanceOverrides = in.optional<DockAppearanceOverrides>("appearanceOverrides");

  // Older size values: from "legacyAppearance" when a current writer put them there.
  std::optional<LegacyAppearance> legacy;
  if (out.appearanceOverrides) legacy = in.optional<LegacyAppearance>("legacyAppearance");
  // With this object present, the plain size keys hold values projected from the overrides. Taking
  // them as stored would make the projection permanent after one write and read.
  if (legacy) {
    out.usesOwnIconSize_ = legacy->usesOwnIconSize;
    out.iconSize_ = legacy->iconSize;
  } else {
    out.usesOwnIconSize_ = in.optional<bool>("usesOwnIconSize").value_or(false);
    // Same size as the member's default.
    out.iconSize_ = in.optional<double>("iconSize").value_or(52.0);
  }

  out.fullScreenBehavior = in.lenient<FullScreenBehavior>("fullScreenBehavior");
  out.autohide = in.optional<bool>("autohide");
  out.mirrorsSystemDock = onlyTrue(in.optional<bool>("mirrorsSystemDock"));

  if (ignoringWindowSettings) {
    out.runningAppMonitorScope = RunningAppMonitorScope::allDisplays;
    out.runningAppsOnCurrentDesktops = false;
  } else {
    out.runningAppMonitorScope = in.optional<RunningAppMonitorScope>("runningAppMonitorScope")
                                     .value_or(RunningAppMonitorScope::allDisplays);
    out.runningAppsOnCurrentDesktops =
        in.optional<bool>("runningAppsOnCurrentDesktops").value_or(false);
  }

  out.zone = in.optional<DockZone>("zone");
  // An absent magnification in "legacyAppearance" stays absent; falling back to the plain key
  // would pick up the projected value.
  out.magnification_ = legacy ? legacy->magnification : in.optional<bool>("magnification");
  out.floating = in.lenient<DockFloat>("floating");
  // Out-of-range counts are brought into the stored range and do not fail the dock: 9 rows become
  // 4, 1 row becomes absent.
  out.rows = storedRows(in.lenient<std::int64_t>("rows"));
  out.columns = storedColumns(in.lenient<std::int64_t>("columns"));
  out.captions = onlyTrue(in.lenient<bool>("captions"));

  if (!ignoringWindowSettings) {
    out.viewMode = lenientExcept(in, "viewMode", DockViewMode::dock);
    out.windowGrouping = lenientExcept(in, "windowGrouping", WindowViewGrouping::none);
  }
  out.actionPad = onlyTrue(in.lenient<bool>("actionPad"));
  return out;
}

json::Value DockConfig::encode(const std::optional<LegacyDefaults>& legacyDefaults) const {
  return json::treeOf(*this, legacyDefaults);
}

// Works in two steps: first it chooses the older size values in local variables, so the dock
// itself never changes, then it writes the members in a fixed order to whichever output it is
// given.
template <class Members>
void DockConfig::encodeMembers(Members& out, const std::optional<LegacyDefaults>& legacyDefaults) const {
  // The older values to write: the stored ones, or the appearance the overrides give.
  bool writtenUsesOwnIconSize = usesOwnIconSize_;
  double writtenIconSize = iconSize_;
  std::optional<bool> writtenMagnification = magnification_;
  if (legacyDefaults && appearanceOverrides) {
    const DockAppearanceOverrides& o = *appearanceOverrides;
    // The size that a reader of only the older keys would arrive at from the stored values.
    const double olderSize = usesOwnIconSize_ ? iconSize_ : legacyDefaults->iconSize;
    // The size the overrides really give, which that reader should see.
    const double targetSize = o.iconSize.value_or(legacyDefaults->iconSize);
    // With the flag off, 52 stored, a global size of 64 and an override of 80, the older size is
    // 64 and the target 80, so true and 80 are written. With the flag on, 80 stored and no
    // override, the target is 64: the flag is written as false and the 80 stays.
    if (!sameSize(olderSize, targetSize)) writtenUsesOwnIconSize = o.iconSize.has_value();
    if (o.iconSize && !sameSize(*o.iconSize, olderSize)) writtenIconSize = *o.iconSize;
    const bool olderMagnification =
        magnification_.value_or(zone ? false : legacyDefaults->magnification);
    // The older value of a dock in a zone without its own magnification counts as false, whatever
    // the global option says. If the global option is on and there is no override, the two differ
    // and true is written.
    const bool targetMagnification = o.magnification.value_or(legacyDefaults->magnification);
    if (olderMagnification != targetMagnification) writtenMagnification = targetMagnification;
  }

  out.add("id", json::encode(id));
  out.field("displayUUID", displayUUID);
  out.add("edge", json::encode(edge));
  out.add("alignment", json::encode(alignment));
  out.add("enabled", enabled);
  out.add("usesOwnItems", usesOwnItems);
  // Written for an uninitialized dock too, so a written dock is read back in the tabs form, which
  // needs the "id" written above.
  out.object("ownTabs", [this](auto& m) { ownTabs.encodeMembers(m); });
  out.add("runningAppMonitorScope", json::encode(runningAppMonitorScope));
  out.add("runningAppsOnCurrentDesktops", runningAppsOnCurrentDesktops);
  out.addIfPresent("selectedOwnTabID", selectedOwnTabID);
  out.addIfPresent("selectedSharedTabID", selectedSharedTabID);
  out.addIfPresent("tabStripVisibility", tabStripVisibility);
  if (tabSwitcher && *tabSwitcher != TabSwitcherPlacement::start)
    out.add("tabSwitcher", json::encode(*tabSwitcher));
  // Older readers know only the two-valued style: a strip shown without a switcher is "strip".
  if (tabSwitcher == TabSwitcherPlacement::off &&
      (tabStripVisibility == TabStripVisibility::always ||
       tabStripVisibility == TabStripVisibility::onDemand)) {
    // Wider than `tabSelectionStyle()`, which reports `strip` for `always` only; the current keys
    // above keep the difference.
    out.add("tabSelectionStyle", json::encode(DockTabSelectionStyle::strip));
  }
  out.addIfPresent("appearanceOverrides", appearanceOverrides);
  // Needed only when a written value differs from the stored one; otherwise the plain keys already
  // carry the stored values. Absent and false count as different magnifications here.
  if (writtenUsesOwnIconSize != usesOwnIconSize_ || !sameSize(writtenIconSize, iconSize_) ||
      writtenMagnification != magnification_) {
    out.add("legacyAppearance", LegacyAppearance{usesOwnIconSize_, iconSize_, magnification_}.encode());
  }
  // The flag and the size are written even when nothing was projected, since `decode` takes them
  // as the stored values when "legacyAppearance" is missing.
  out.add("usesOwnIconSize", writtenUsesOwnIconSize);
  out.add("iconSize", writtenIconSize);
  out.addIfPresent("fullScreenBehavior", fullScreenBehavior);
  out.addIfPresent("autohide", autohide);
  out.addIfPresent("mirrorsSystemDock", onlyTrue(mirrorsSystemDock));
  out.addIfPresent("zone", zone);
  out.addIfPresent("magnification", writtenMagnification);
  out.addIfPresent("floating", floating);
  // The member is not clamped in memory, so it is brought into range here; the written count still
  // gives the same `rowCount()`.
  out.addIfPresent("rows", storedRows(rows));
  out.addIfPresent("columns", storedColumns(columns));
  out.addIfPresent("captions", onlyTrue(captions));
  if (viewMode == DockViewMode::windows) out.add("viewMode", json::encode(*viewMode));
  if (windowGrouping == WindowViewGrouping::app) out.add("windowGrouping", json::encode(*windowGrouping));
  out.addIfPresent("actionPad", onlyTrue(actionPad));
}

// The template's body is only in this source file, so other files can link just the instantiations
// named here; a further kind of output needs its own line.
template void DockConfig::encodeMembers(json::TreeMembers&, const std::optional<LegacyDefaults>&) const;
template void DockConfig::encodeMembers(json::StreamMembers&, const std::optional<LegacyDefaults>&) const;


}  // namespace vidoduro
