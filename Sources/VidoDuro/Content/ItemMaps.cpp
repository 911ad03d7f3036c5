/*
 * Runs one transform over tiles, keeping each result in order and dropping the tiles for which it
 * returns nothing. The settings version hands the layouts it is given by mapTabLayouts to the
 * layout version, then maps each preset's openOnLoad list itself.
 */
#include "VidoDuro/Content/DockLayout.hpp"
#include "VidoDuro/Settings/DockSettings.hpp"

namespace vidoduro {

namespace {

std::vector<DockItem> compactMap(
    const std::vector<DockItem>& items,
    const std::function<std::optional<DockItem>(const DockItem&)>& transform) {
  std::vector<DockItem> out;
  out.reserve(items.size());
  for (const DockItem& item : items) {
    if (auto mapped = transform(item)) out.push_back(std::move(*mapped));
  }
  return out;
}

}  // namespace

DockLayout DockLayout::compactMapItems(
    const std::function<std::optional<DockItem>(const DockItem&)>& transform) const {
  std::vector<DockItem> out;
  out.reserve(items.size());
  for (const DockItem& item : items) {
    auto mapped = transform(item);
    if (!mapped) continue;
    // The result's kind is tested, not the original's, so a tile turned into a group has its new
    // members mapped too. Members are mapped one level deep, absent members become an empty list,
    // and a dropped group's members never reach the transform.
    if (mapped->kind == DockItemKind::group)
      mapped->members = compactMap(mapped->members.value_or(std::vector<DockItem>{}), transform);
    out.push_back(std::move(*mapped));
  }
  return DockLayout(std::move(out));
}

DockSettings DockSettings::compactMapAllItems(
    const std::function<std::optional<DockItem>(const DockItem&)>& transform) const {
  DockSettings out =
      mapTabLayouts([&](const DockLayout& layout, const ArrangementScope&, const Uuid&,
                        const Uuid&) { return layout.compactMapItems(transform); });
  for (DockPreset& preset : out.presets)
    preset.openOnLoad = compactMap(preset.openOnLoad, transform);
  return out;
}

}  // namespace vidoduro
