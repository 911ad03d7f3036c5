/*
 * Reads and writes one preset as JSON and reduces a list of items to the targets a preset may open
 * on load. Decoding insists on the slot and the content, while an absent name, display sets or
 * targets become empty. Encoding leaves out an empty target list, which decoding reads back as
 * empty.
 */
#include "VidoDuro/Settings/DockPreset.hpp"

#include <set>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockLink.hpp"
#include "VidoDuro/Settings/DockSettingsLimits.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"

namespace vidoduro {

std::vector<DockItem> DockPreset::cleanedTargets(const std::vector<DockItem>& items) {
  std::vector<DockItem> out;
  std::set<std::string> seen;
  for (const DockItem& item : items) {
    // The limit counts kept targets, so skipped items and duplicates use up no place.
    if (out.size() >= maxOpenOnLoad) break;
    std::string key;
    switch (item.kind) {
      case DockItemKind::app:
      case DockItemKind::folder:
      case DockItemKind::file:
        if (!item.path || item.path->empty()) continue;
        // The kind is part of the key, so the same path as a file and as a folder counts as two
        // targets.
        key = std::string(caseName(item.kind)) + "|" + *item.path;
        break;
      case DockItemKind::link: {
        if (!item.url) continue;
        const auto parsed = DockLink::url(*item.url);
        // A link must already be spelled as the parser writes it; any other spelling is dropped,
        // not corrected.
        if (!parsed || parsed->absoluteString() != *item.url) continue;
        key = "link|" + *item.url;
        break;
      }
      default:
        continue;
    }
    // The first of several equal targets wins, along with its name and id.
    if (!seen.insert(key).second) continue;
    // Starting from a new item means that only the fields set here and below survive.
    DockItem kept{.id = item.id, .kind = item.kind};
    if (item.name) {
      std::string name =
          TextHygiene::clipped(TextHygiene::clean(*item.name), DockSettingsLimits::maxNameLength);
      if (!name.empty()) kept.name = std::move(name);
    }
    if (item.kind == DockItemKind::link) {
      kept.url = item.url;
    } else {
      kept.path = item.path;
      // An oversized bookmark is left out, but its target stays with the path alone.
      if (item.kind == DockItemKind::app) {
        kept.bundleID = item.bundleID;
      } else if (item.bookmark && static_cast<std::int64_t>(item.bookmark->size()) <=
                                      DockSettingsLimits::maxBookmarkSize) {
        kept.bookmark = item.bookmark;
      }
    }
    out.push_back(std::move(kept));
  }
  return out;
}

DockPreset DockPreset::decode(const json::Decoder& in, bool ignoringWindowSettings) {
  DockPreset out;
  out.slot = in.required<std::int64_t>("slot");
  out.name = in.optional<std::string>("name").value_or("");
  out.displaySets = in.optional<std::vector<std::vector<std::string>>>("displaySets")
                        .value_or(std::vector<std::vector<std::string>>{});
  out.content = PresetContent::decode(in.nested("content"), ignoringWindowSettings);
  // The targets only serve the app when the preset is loaded: a list that cannot be read is
  // left out rather than costing the preset.
  try {
    out.openOnLoad =
        in.optional<std::vector<DockItem>>("openOnLoad").value_or(std::vector<DockItem>{});
  } catch (const DecodeLedger::TooManyDropped&) {
    // Caught ahead of the general handler so that it still reaches the caller instead of just
    // emptying the list.
    throw;
  } catch (const Error&) {
    out.openOnLoad.clear();
  }
  return out;
}

json::Value DockPreset::encode() const {
  json::Value out = json::Value::object();
  out.set("slot", json::encode(slot));
  out.set("name", json::Value(name));
  out.set("displaySets", json::encode(displaySets));
  out.set("content", content.encode());
  if (!openOnLoad.empty()) out.set("openOnLoad", json::encode(openOnLoad));
  return out;
}

}  // namespace vidoduro
