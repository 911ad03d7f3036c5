// The settings document's JSON form: writing the current form, and reading every generation ever
// stored (tabs schemas 5 and 4, and the older documents without a schema header).
#include <algorithm>
#include <map>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/Lossy.hpp"
#include "VidoDuro/Exchange/AppIconAssets.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"
#include "VidoDuro/Settings/SharedOptionsCoding.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/LegacyIdentityContext.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/StoredTabSet.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro {
namespace {

namespace Reasons {
// Each text states the rule that was broken. structureFault sends it along with the path, because
// the path by itself says where the fault is but not why the document is refused.
constexpr std::string_view notTabsSchema = "not the Pelmora tabs schema";
constexpr std::string_view tabsWithoutHeader = "tab sets without a schema header";
constexpr std::string_view legacyListBesideTabs = "a legacy list is stored next to the tab sets";
constexpr std::string_view docksMissing = "the docks are missing";
constexpr std::string_view dockNeedsSetState = "a dock of a tabs document needs its set state";
constexpr std::string_view presetNeedsSharedTabs =
    "a preset of a tabs document needs its shared tab set";
}  // namespace Reasons

// The path of the decoder followed by `keys`, as the audit writes it.
std::string pathAt(const json::Decoder& in, std::initializer_list<CodingKey> keys) {
  // The keys are appended without a look at the document, so a member that is absent can be named
  // too. A key may also be a position: {"docks", 2, "ownTabs"} points at the set state of the
  // third dock.
  CodingPath path = in.codingPath();
  path.insert(path.end(), keys.begin(), keys.end());
  return SettingsReadIssue::pathText(path);
}

// Because it does not return, readsAsTabsDocument can end its header branch with this call. The
// exception type matters as well: readLegacyPresets lets a CanonicalStructureError through, while
// it turns a general Error into one dropped entry if there is a ledger.
[[noreturn]] void structureFault(const json::Decoder& in, std::initializer_list<CodingKey> keys,
                                 std::string_view reason) {
  throw CanonicalStructureError(pathAt(in, keys), std::string(reason));
}

template <class T>
std::map<std::string, T> decodeMap(const json::Decoder& in, std::string_view key) {
  // A missing key leaves this map empty, so callers need no case of their own for it. A value that
  // is present but not an object fails the read, and so does a member that cannot be decoded as T;
  // no partly filled map is returned.
  std::map<std::string, T> out;
  if (auto object = in.nestedIfPresent(key)) {
    if (object->kind() != json::Decoder::Kind::object) object->typeMismatch("an object");
    object->forEachMember([&](std::string_view name, const json::Decoder& value) {
      out.insert_or_assign(std::string(name), value.decode<T>());
    });
  }
  return out;
}

template <class T>
json::Value encodeMap(const std::map<std::string, T>& map) {
  // A map's keys are distinct: appended directly, without the writer's search for a repeat.
  json::Value out = json::Value::object();
  // std::map iterates in key order, so equal maps are written with their members in the same
  // order, whatever order the entries were added in.
  auto& members = out.asObject();
  members.reserve(map.size());
  for (const auto& [key, value] : map) members.emplace_back(key, json::encode(value));
  return out;
}

// Strict: absent or null keeps what `into` holds; a value of the wrong form fails the read.
template <class T>
void readStrict(const json::Decoder& in, std::string_view key, T& into) {
  // `into` normally arrives with the value a fresh DockSettings holds, which is how a document
  // that lacks an option ends up with its default. The default has to be in place before the call.
  if (auto value = in.optional<T>(key)) into = std::move(*value);
}

// Lenient: any value that is not one of the accepted case names counts as absent.
template <class E>
void readLenient(const json::Decoder& in, std::string_view key, E& into) {
  // This suits options whose unknown case names should not cost the user the whole document. The
  // field then keeps the value it had before the call.
  if (auto value = in.lenient<E>(key)) into = *value;
}

// One display entry of an older document with display entries.
struct LegacyDisplay {
  // The one member an entry must have. It becomes the dock's display key, the key for looking up
  // the entry's list, and the key in knownDisplays; the entry's own name in the map serves for the
  // dock ID and for ordering.
  std::string uuid;
  // The optional members stay unset here. readDisplayEntries fills them in: an empty name,
  // enabled, and the bottom edge.
  std::optional<std::string> name;
  std::optional<bool> enabled;
  std::optional<DockEdge> edge;

  static LegacyDisplay decode(const json::Decoder& in) {
    return LegacyDisplay{in.required<std::string>("uuid"), in.optional<std::string>("name"),
                         in.optional<bool>("enabled"), in.optional<DockEdge>("edge")};
  }
};

// Whether the object is a tabs document of a version this reader knows; false for an older one.
bool readsAsTabsDocument(const json::Decoder& in) {
  // One of the two keys is enough to count as a header, and from then on both are required. A
  // document with half a header therefore fails here and is not quietly read as an older one.
  if (in.contains("schema") || in.contains("schemaVersion")) {
    if (in.required<std::string>("schema") != DockSettings::schemaName)
      structureFault(in, {"schema"}, Reasons::notTabsSchema);
    const auto version = in.required<std::int64_t>("schemaVersion");
    // A newer version gets its own error type, so a caller can tell a document from a later app
    // from a damaged one. Version 6 stops here; a version such as 3, below the two tabs schemas,
    // falls through to the structure fault.
    if (version >= 6) throw SettingsReadError::unsupportedSchema(version);
    if (DockSettings::isSupportedTabsVersion(version)) return true;
    structureFault(in, {"schemaVersion"},
                   "tabs schema " + std::to_string(version) + " was never written");
  }
  // Without this check the document would be taken for an older one, whose read looks for
  // sharedLayout and would pass over the stored tab sets.
  if (in.contains("sharedTabs")) structureFault(in, {"sharedTabs"}, Reasons::tabsWithoutHeader);
  return false;
}

// The docks of an older document with display entries: one per entry, ordered by display key and
// then entry key, each with its own one-tab set holding that display's list.
void readDisplayEntries(const json::Decoder& in, LegacyIdentityContext* context,
                        DockSettings& out) {
  std::map<std::string, LegacyDisplay> displays = decodeMap<LegacyDisplay>(in, "displays");
  // The comparison is between optionals, so a document without "mode" compares unequal and gives
  // false, as does any other mode text.
  const bool individual =
      in.optional<std::string>("mode") == std::optional<std::string>("individual");
  // Each display's list is a layout object {"items": [...]}, as every stored list is.
  const std::map<std::string, DockLayout> lists = decodeMap<DockLayout>(in, "displayLayouts");

  std::vector<std::pair<std::string, LegacyDisplay>> entries(displays.begin(), displays.end());
  // Two entries may name the same display, so the entry key settles ties. With entries "b" and "a"
  // both for display D, the dock of "a" comes first, and it is then the one whose name is kept.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    if (a.second.uuid != b.second.uuid) return a.second.uuid < b.second.uuid;
    return a.first < b.first;
  });
  // Both are emptied so that nothing a fresh DockSettings may hold is mixed with the docks built
  // from the entries.
  out.docks.clear();
  out.knownDisplays.clear();
  for (const auto& [key, display] : entries) {
    // The entry key identifies the dock to the context. Without a context the ID is random, so two
    // reads of the same document give different dock IDs.
    const Uuid id = context ? context->missingID("displays." + key) : Uuid::random();
    DockConfig dock(id, display.uuid, display.edge.value_or(DockEdge::bottom),
                    DockAlignment::center, display.enabled.value_or(true), individual, std::nullopt,
                    false, out.iconSize, std::nullopt, std::nullopt, std::nullopt,
                    RunningAppMonitorScope::allDisplays, false, std::nullopt, std::nullopt);
    dock.appearanceOverrides.reset();
    // The lists are keyed by display, not by entry. Two entries for one display each receive a
    // copy of the same list, and an entry whose display has no list gets an empty one.
    const auto list = lists.find(display.uuid);
    DockLayout layout = list != lists.end() ? list->second : DockLayout{};
    dock.ownTabs = OwnTabs::initialized(context ? context->legacySet(std::move(layout))
                                                : DockConfig::singleTabSet(std::move(layout)));
    out.docks.push_back(std::move(dock));
    // try_emplace keeps the name from the first entry of a display, even if that name is empty;
    // later entries for the same display do not replace it.
    out.knownDisplays.try_emplace(display.uuid, display.name.value_or(""));
  }
}

// Clears selected tabs that name no tab of their set, noting each in the read's ledger.
void repairSelections(DockSettings& settings, const json::Decoder& in, DecodeLedger* ledger) {
  // Runs after both the shared tabs and the docks have been read, since each selection is checked
  // against them. A stale selection is cleared and does not fail the read. Without a ledger the
  // clearing still happens but leaves no record.
  const std::string prefix = pathAt(in, {"docks"});
  for (std::size_t i = 0; i < settings.docks.size(); ++i) {
    DockConfig& d = settings.docks[i];
    const std::string at = prefix + "[" + std::to_string(i) + "]";
    if (d.selectedSharedTabID && !settings.sharedTabs.tab(*d.selectedSharedTabID)) {
      d.selectedSharedTabID.reset();
      if (ledger) {
        ledger->append({at + ".selectedSharedTabID",
                        "the selected shared tab does not exist; the primary tab is shown", 0});
      }
    }
    // A dock that has no own set cannot have a selected own tab, so the missing set is tested
    // first; this also guards the pointer before the tab lookup.
    if (d.selectedOwnTabID && (!d.ownTabs.set() || !d.ownTabs.set()->tab(*d.selectedOwnTabID))) {
      d.selectedOwnTabID.reset();
      if (ledger) {
        ledger->append({at + ".selectedOwnTabID",
                        "the selected own tab does not exist; the primary tab is shown", 0});
      }
    }
  }
}

// The presets of an older document, entry by entry: an unreadable entry is left out into the
// ledger; a list that is not a list at all costs one dropped entry at "presets".
void readLegacyPresets(const json::Decoder& in, LegacyIdentityContext* context, DockSettings& out) {
  // Runs parallel to out.presets and holds each preset's position in the stored list.
  // finalizeLegacyDocument uses it to name the right entry in its records after others have been
  // left out.
  std::vector<std::int64_t> indices;
  try {
    if (auto list = in.nestedIfPresent("presets")) {
      if (list->kind() != json::Decoder::Kind::array) list->typeMismatch("a list of presets");
      std::int64_t position = 0;
      list->forEachElement([&](const json::Decoder& element) {
        if (auto entry = Lossy<PreWindowDockPreset>::decode(element); entry.value) {
          out.presets.push_back(std::move(entry.value->value));
          indices.push_back(position);
        }
        // Counted for unreadable entries too. If the second of three entries is unreadable, two
        // presets remain and the indices are 0 and 2.
        ++position;
      });
    }
  } catch (const DecodeLedger::TooManyDropped&) {
    throw;
  } catch (const CanonicalStructureError&) {
    throw;
  } catch (const Error&) {
    DecodeLedger* ledger = DecodeLedger::of(in);
    // With no ledger the loss could not be recorded, so the error goes on to the caller.
    if (!ledger) throw;
    ledger->drop(CodingPath{CodingKey("presets")});
    // Entries read before the failure are discarded as well, which keeps the presets and their
    // indices the same length and matches the one drop recorded for the whole list.
    out.presets.clear();
    indices.clear();
  }
  if (context) context->presetSourceIndices = std::move(indices);
}

}  // namespace

DockTabSet DockSettings::singleSharedTabSet(DockLayout layout) {
  return DockConfig::singleTabSet(std::move(layout));
}

// Reads the tabs, options, docks and known displays; decode adds the document ID, presets and the
// other document-wide parts. If the caller passes no flag, the presence of sharedTabs decides
// which form is read. Tabs documents are checked strictly here, and older ones are filled in or
// repaired.
DockSettings DockSettings::decodeArrangement(const json::Decoder& in,
                                             std::optional<bool> canonicalFlag,
                                             bool ignoringWindowSettings) {
  if (in.kind() != json::Decoder::Kind::object) in.typeMismatch("a settings object");
  const bool canonical = canonicalFlag.value_or(in.contains("sharedTabs"));
  // Left null for a tabs document, whose identities are stored and must not be replaced by derived
  // ones.
  LegacyIdentityContext* context = canonical ? nullptr : LegacyIdentityContext::of(in);
  DockSettings out;

  // Shared tabs.
  if (canonical) {
    // Two lists leave no way to tell which one is current, so the read fails without choosing
    // between them.
    if (in.contains("sharedLayout"))
      structureFault(in, {"sharedLayout"}, Reasons::legacyListBesideTabs);
    out.sharedTabs = in.required<StoredTabSet>("sharedTabs").value;
  } else {
    // The older single shared list is a layout object {"items": [...]}.
    DockLayout shared = in.optional<DockLayout>("sharedLayout").value_or(DockLayout{});
    out.sharedTabs =
        context ? context->legacySet(std::move(shared)) : singleSharedTabSet(std::move(shared));
  }

  // The global options.
  readStrict(in, "iconSize", out.iconSize);
  readStrict(in, "magnification", out.magnification);
  readStrict(in, "magnifiedSize", out.magnifiedSize);
  readStrict(in, "spacing", out.spacing);
  readStrict(in, "edgeMargin", out.edgeMargin);
  readStrict(in, "appearance", out.appearance);
  readStrict(in, "backgroundOpacity", out.backgroundOpacity);
  readStrict(in, "backgroundTint", out.backgroundTint);
  readStrict(in, "fadeWhenOverlapped", out.fadeWhenOverlapped);
  readStrict(in, "roundness", out.roundness);
  readStrict(in, "showIndicators", out.showIndicators);
  readStrict(in, "showLabels", out.showLabels);
  readStrict(in, "showBadges", out.showBadges);
  readStrict(in, "disabledBadgeBundleIDs", out.disabledBadgeBundleIDs);
  readStrict(in, "showRunningApps", out.showRunningApps);
  readStrict(in, "bounceOnLaunch", out.bounceOnLaunch);
  readStrict(in, "autohide", out.autohide);
  readStrict(in, "autohideDelay", out.autohideDelay);
  readStrict(in, "autohideHideDelay", out.autohideHideDelay);
  readStrict(in, "keepWindowsClear", out.keepWindowsClear);
  readStrict(in, "magicSwitch", out.magicSwitch);
  readStrict(in, "avoidSystemDock", out.avoidSystemDock);
  readStrict(in, "showMenuBarIcon", out.showMenuBarIcon);
  readStrict(in, "addDockForNewDisplays", out.addDockForNewDisplays);
  readStrict(in, "toggleShortcut", out.toggleShortcut);
  readStrict(in, "focusShortcut", out.focusShortcut);
  // The window switcher's shortcut of older forms meant another key combination: not read.
  if (canonical && !ignoringWindowSettings)
    out.windowSwitcherShortcut = in.optional<WindowSwitcherShortcut>("windowSwitcherShortcut");
  out.launcherShortcut = in.optional<WindowSwitcherShortcut>("launcherShortcut");
  readStrict(in, "assistantAccess", out.assistantAccess);
  readStrict(in, "windowPlacement", out.windowPlacement);
  out.windowPlacementDisplayUUID = in.optional<std::string>("windowPlacementDisplayUUID");
  readLenient(in, "cameraHousingMode", out.cameraHousingMode);
  readStrict(in, "windowPreviews", out.windowPreviews);
  readStrict(in, "windowPreviewDelay", out.windowPreviewDelay);
  readStrict(in, "windowPreviewSize", out.windowPreviewSize);
  readLenient(in, "scrollOnIcon", out.scrollOnIcon);
  readLenient(in, "clickOnActiveApp", out.clickOnActiveApp);
  readStrict(in, "stackIconSize", out.stackIconSize);
  readStrict(in, "stackThumbnails", out.stackThumbnails);
  readStrict(in, "dropIntoFolders", out.dropIntoFolders);
  readStrict(in, "hideSystemDock", out.hideSystemDock);
  readStrict(in, "pinSystemDock", out.pinSystemDock);
  out.pinSystemDockDisplayUUID = in.optional<std::string>("pinSystemDockDisplayUUID");
  // The system Dock has no position at the top of the screen, so a stored top edge counts as no
  // choice, just like an unknown case name.
  if (auto edge = in.lenient<DockEdge>("systemDockEdgeChoice"); edge && *edge != DockEdge::top)
    out.systemDockEdgeChoice = edge;
  readStrict(in, "didInitialImport", out.didInitialImport);
  readStrict(in, "didOnboard", out.didOnboard);
  readLenient(in, "tabStripVisibility", out.tabStripVisibility);

  // Full-screen behaviour, or the older two-valued key.
  if (auto behavior = in.optional<FullScreenBehavior>("fullScreenBehavior")) {
    out.fullScreenBehavior = *behavior;
  } else if (auto hide = in.optional<bool>("hideInFullScreen")) {
    out.fullScreenBehavior = *hide ? FullScreenBehavior::hide : FullScreenBehavior::show;
  }

  // Docks and known displays.
  if (canonical) {
    if (!in.contains("docks")) structureFault(in, {"docks"}, Reasons::docksMissing);
    const json::Decoder list = in.nested("docks");
    // This pass looks only for missing ownTabs, so that the fault names the exact dock. A list or
    // a dock of the wrong kind is passed over here and left to the typed read below, which reports
    // it as a type mismatch.
    if (list.kind() == json::Decoder::Kind::array) {
      std::int64_t position = 0;
      list.forEachElement([&](const json::Decoder& dock) {
        if (dock.kind() == json::Decoder::Kind::object && !dock.contains("ownTabs"))
          structureFault(in, {"docks", position, "ownTabs"}, Reasons::dockNeedsSetState);
        ++position;
      });
    }
    // Schema 4 docks are read through PreWindowDockConfig and then unwrapped, so the rest of the
    // code sees plain DockConfig values from either schema.
    if (ignoringWindowSettings) {
      for (PreWindowDockConfig& d : in.required<std::vector<PreWindowDockConfig>>("docks"))
        out.docks.push_back(std::move(d.value));
    } else {
      out.docks = in.required<std::vector<DockConfig>>("docks");
    }
    out.knownDisplays = decodeMap<std::string>(in, "knownDisplays");
    repairSelections(out, in, DecodeLedger::of(in));
  } else {
    // Older documents come in two shapes: those with a dock list, and those that describe docks as
    // display entries. The second shape is tried when "docks" has no value.
    if (in.hasValue("docks")) {
      for (PreWindowDockConfig& d : in.required<std::vector<PreWindowDockConfig>>("docks"))
        out.docks.push_back(std::move(d.value));
      out.knownDisplays = decodeMap<std::string>(in, "knownDisplays");
    } else {
      readDisplayEntries(in, context, out);
    }
    // With a context the repairs wait for finalizeLegacyDocument, which records each one.
    // Repairing here would remove, for example, a second dock at the same edge before its loss
    // could be noted.
    if (!context) out.normalizeLegacyArrangement();
  }

  // A document from before the camera-housing option kept docks off-centre at the top edge by
  // hiding the housing; the first such dock keeps that meaning.
  if (!in.contains("cameraHousingMode")) {
    for (const DockConfig& d : out.docks) {
      if (d.edge == DockEdge::top && !d.floating && !d.zone &&
          d.alignment != DockAlignment::center) {
        out.cameraHousingMode = CameraHousingMode::hide;
        break;
      }
    }
  }
  return out;
}

DockSettings DockSettings::decode(const json::Decoder& in) {
  if (in.kind() != json::Decoder::Kind::object) in.typeMismatch("a settings object");
  const bool tabs = readsAsTabsDocument(in);
  // Older documents get 0. Together with the next line, schema 5 reads the window settings, while
  // schema 4 and older documents ignore them.
  const std::int64_t schema = tabs ? in.required<std::int64_t>("schemaVersion") : 0;
  const bool ignoringWindowSettings = !tabs || schema == 4;
  DockSettings out = decodeArrangement(in, tabs, ignoringWindowSettings);

  out.appIconAssets = decodeMap<std::string>(in, "appIconAssets");
  out.displayIdentities = decodeMap<DisplayDeviceIdentity>(in, "displayIdentities");
  readStrict(in, "displayArrangements", out.displayArrangements);
  readStrict(in, "offerLoginAtFirstSetup", out.offerLoginAtFirstSetup);
  AppIconAssets::validateLocalStructure(out.appIconAssets, {});

  LegacyIdentityContext* context = LegacyIdentityContext::of(in);
  if (tabs) {
    out.documentID = in.required<Uuid>("documentID");
    // A structural pass ahead of the typed read, like the one for docks. When no flag is given,
    // decodeArrangement takes content without sharedTabs for the older form, so such a preset is
    // refused here. A preset with no content at all is left to the typed read.
    if (auto list = in.nestedIfPresent("presets");
        list && list->kind() == json::Decoder::Kind::array) {
      std::int64_t position = 0;
      list->forEachElement([&](const json::Decoder& preset) {
        if (preset.kind() == json::Decoder::Kind::object && preset.contains("content")) {
          const json::Decoder content = preset.nested("content");
          if (content.kind() != json::Decoder::Kind::object || !content.contains("sharedTabs"))
            structureFault(in, {"presets", position, "content", "sharedTabs"},
                           Reasons::presetNeedsSharedTabs);
        }
        ++position;
      });
    }
    if (ignoringWindowSettings) {
      for (PreWindowDockPreset& p :
           in.optional<std::vector<PreWindowDockPreset>>("presets").value_or(
               std::vector<PreWindowDockPreset>{}))
        out.presets.push_back(std::move(p.value));
    } else {
      out.presets =
          in.optional<std::vector<DockPreset>>("presets").value_or(std::vector<DockPreset>{});
    }
  } else {
    readLegacyPresets(in, context, out);
  }
  // Set explicitly, so a document that lacks the key or holds an unknown case gets manual
  // switching whatever a fresh DockSettings starts with.
  out.presetSwitching = PresetSwitching::manual;
  readLenient(in, "presetSwitching", out.presetSwitching);

  if (tabs) {
    out.normalizeOptions();
    // normalizeOptions works on a DockSettings, so each preset's content is laid over a temporary
    // document, normalized there and taken out again. The arrangement repairs for older documents
    // are not applied on this path.
    for (DockPreset& preset : out.presets) {
      DockSettings document;
      preset.content.apply(document);
      document.normalizeOptions();
      preset.content = PresetContent(document);
    }
    return out;
  }
  if (context) {
    // Derived from the source's location and the word "document", so repeated reads of one file
    // agree on the ID although the file stores none.
    out.documentID = SettingsReader::deterministicID(context->sourceURL, "document");
    out.finalizeLegacyDocument(*context);
  } else {
    // Without a context the docks were already repaired inside decodeArrangement, which leaves the
    // presets and the known displays to do here.
    out.normalizeLegacyPresets();
    out.normalizeLegacyKnownDisplays();
  }
  out.normalizeOptions();
  out.normalizeStoredValues();
  out.normalizePresets();
  out.reclaimAppIconAssets();
  return out;
}

json::Value DockSettings::encode() const {
  return json::treeOf(*this);
}

// Writes the text through a stream of members, while encode builds a tree. Both draw on
// encodeMembers, so a member added there appears in both forms.
std::string DockSettings::encoded() const {
  return json::writeObject([this](json::StreamMembers& out) { encodeMembers(out); },
                           json::WriterOptions::settings);
}

template <class Members>
void DockSettings::encodeMembers(Members& out) const {
  out.reserve(64);
  // The name and version written first are the header that readsAsTabsDocument looks for; without
  // them the sharedTabs below would make the document unreadable.
  out.field("schema", schema);
  out.add("schemaVersion", json::encode(schemaVersion));
  out.add("documentID", json::encode(documentID));
  out.add("version", json::encode(version));
  // Each dock is given the document's icon size and magnification while it writes its members,
  // because a dock alone does not know these global values.
  const DockConfig::LegacyDefaults legacyDefaults{iconSize, magnification};
  out.list("docks", docks, [legacyDefaults](const DockConfig& d, auto& m) {
    d.encodeMembers(m, legacyDefaults);
  });
  out.object("sharedTabs", [this](auto& m) { sharedTabs.encodeMembers(m); });
  // An empty map can be left out because decodeMap reads a missing key as an empty map.
  if (!appIconAssets.empty()) out.add("appIconAssets", encodeMap(appIconAssets));
  if (!displayArrangements.saved.empty()) out.add("displayArrangements", displayArrangements.encode());
  if (offerLoginAtFirstSetup) out.add("offerLoginAtFirstSetup", true);
  out.add("knownDisplays", encodeMap(knownDisplays));
  if (!displayIdentities.empty()) out.add("displayIdentities", encodeMap(displayIdentities));
  encodeSharedOptions(*this, out);
  out.add("avoidSystemDock", avoidSystemDock);
  out.add("showMenuBarIcon", showMenuBarIcon);
  out.add("addDockForNewDisplays", addDockForNewDisplays);
  out.add("toggleShortcut", toggleShortcut);
  out.add("focusShortcut", focusShortcut);
  // An unset shortcut leaves no key. The read assigns the optional result directly, so the missing
  // key comes back as no shortcut.
  if (windowSwitcherShortcut) out.add("windowSwitcherShortcut", windowSwitcherShortcut->encode());
  if (launcherShortcut) out.add("launcherShortcut", launcherShortcut->encode());
  out.add("assistantAccess", assistantAccess);
  out.add("hideSystemDock", hideSystemDock);
  out.add("pinSystemDock", pinSystemDock);
  out.fieldIfPresent("pinSystemDockDisplayUUID", pinSystemDockDisplayUUID);
  if (systemDockEdgeChoice) out.add("systemDockEdgeChoice", json::encode(*systemDockEdgeChoice));
  out.add("presetSwitching", json::encode(presetSwitching));
  out.add("presets", json::encode(presets));
  out.add("didInitialImport", didInitialImport);
  out.add("didOnboard", didOnboard);
}

// The template's body is in this source file, so other files can link only to the forms
// instantiated here. A further kind of member writer needs its own line.
template void DockSettings::encodeMembers(json::TreeMembers&) const;
template void DockSettings::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
