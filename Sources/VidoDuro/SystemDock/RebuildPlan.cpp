/*
 * Collects, for one rebuild, the places and displays that own docks must leave empty and the depth
 * of the pointer guard on each edge. The two add functions translate the coexistence and pin plans
 * into block and guardEdge calls, which merge repeated entries for a place. The reason functions
 * then answer from the collected tables, asking the blocked places before the waiting displays.
 */
#include "VidoDuro/SystemDock/RebuildPlan.hpp"

#include <cmath>

#include "VidoDuro/Content/DockConfig.hpp"

namespace vidoduro {
namespace {

HiddenReason reasonOf(Coexistence::Reservation::Why why) {
  switch (why) {
    case Coexistence::Reservation::Why::home:
      return HiddenReason::systemDockKept;
    case Coexistence::Reservation::Why::visible:
      return HiddenReason::systemDockVisible;
    case Coexistence::Reservation::Why::fullScreen:
      break;
  }
  return HiddenReason::systemDockFullScreen;
}

}  // namespace

void RebuildPlan::block(const DockPlace& place, HiddenReason reason) {
  const auto [entry, inserted] = blocked_.try_emplace(place, reason);
  // A smaller enum value ranks higher: visible (0) replaces kept (1), while full screen (2) leaves
  // kept in place.
  if (!inserted && static_cast<int>(reason) < static_cast<int>(entry->second))
    entry->second = reason;
}

void RebuildPlan::wait(std::string_view display, HiddenReason reason) {
  if (!waitingDisplays_.contains(display)) waitingDisplays_.emplace(std::string(display), reason);
}

void RebuildPlan::guardEdge(const DockPlace& place, double depth) {
  // Returning before the table access matters, since the lookup below would insert an entry of
  // depth 0.
  if (!std::isfinite(depth) || !(depth > 0)) return;
  // A new entry starts at 0, so depths 4, 10 and 6 leave 10.
  double& kept = edgeGuardDepth_[place];
  kept = std::max(kept, depth);
}

std::optional<HiddenReason> RebuildPlan::reason(const DockPlace& place) const {
  if (const auto entry = blocked_.find(place); entry != blocked_.end()) return entry->second;
  if (const auto entry = waitingDisplays_.find(place.displayUUID); entry != waitingDisplays_.end())
    return entry->second;
  return std::nullopt;
}

std::optional<HiddenReason> RebuildPlan::reason(const DockConfig& dock) const {
  // Only a dock that is neither floating nor zoned occupies an edge, so blocked places are
  // irrelevant to the others.
  if (!dock.floating && !dock.zone) return reason(DockPlace(dock.displayUUID, dock.edge));
  if (const auto entry = waitingDisplays_.find(dock.displayUUID); entry != waitingDisplays_.end())
    return entry->second;
  return std::nullopt;
}

void RebuildPlan::add(const Coexistence::Plan& plan) {
  for (const Coexistence::Reservation& reservation : plan.reservations)
    block(DockPlace(reservation.displayUUID, reservation.edge), reasonOf(reservation.why));
}

void RebuildPlan::add(const SystemDockPin::Plan& plan, bool avoidSystemDock) {
  if (avoidSystemDock && plan.reservedDisplayUUID)
    block(DockPlace(*plan.reservedDisplayUUID, plan.edge), HiddenReason::systemDockKept);
  for (const PinGuardZone& zone : plan.zones) {
    // Thickness is measured across the edge: the height of a bottom strip, the width of a side
    // strip.
    const double thickness = isHorizontal(zone.edge) ? zone.rect.height() : zone.rect.width();
    guardEdge(DockPlace(zone.displayUUID, zone.edge), thickness);
  }
}

}  // namespace vidoduro
