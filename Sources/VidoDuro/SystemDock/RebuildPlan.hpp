#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "VidoDuro/Support/CaseNames.hpp"
#include "VidoDuro/Support/Unicode.hpp"
#include "VidoDuro/SystemDock/Coexistence.hpp"
#include "VidoDuro/SystemDock/DockPlace.hpp"
#include "VidoDuro/SystemDock/SystemDockPin.hpp"

namespace vidoduro {

struct DockConfig;

// Why a place stays free of own docks for now. The declaration order is the precedence: an earlier
// case wins over a later one.
enum class HiddenReason {
  systemDockVisible,
  systemDockKept,
  systemDockFullScreen,
  waitingForPreset
};

// The places own docks must leave empty during one rebuild, collected from the coexistence plan,
// the pin plan and the dock app's own waits, and the answer for each place or dock. Built fresh for
// every rebuild; apart from `wait`, where the first reason stays, the answers do not depend on the
// order of the calls. A plain value; nothing fails.
struct RebuildPlan {
  RebuildPlan() = default;

  // Places no own dock may take, each with the reason of highest precedence.
  const std::unordered_map<DockPlace, HiddenReason>& blocked() const { return blocked_; }
  // Displays on which no own dock is built yet, with the first reason given.
  const unicode::CanonicalMap<HiddenReason>& waitingDisplays() const { return waitingDisplays_; }
  // The deepest pointer guard strip (points) on each place.
  const std::unordered_map<DockPlace, double>& edgeGuardDepth() const { return edgeGuardDepth_; }

  // Keeps the reason of higher precedence when the place is blocked already.
  void block(const DockPlace& place, HiddenReason reason);
  // The first reason for a display stays.
  void wait(std::string_view display, HiddenReason reason);
  // Keeps the larger depth; a depth that is not finite and greater than 0 changes nothing.
  void guardEdge(const DockPlace& place, double depth);

  // The place's blocked reason, else its display's waiting reason.
  std::optional<HiddenReason> reason(const DockPlace& place) const;
  // An edge dock as its place; a floating or zoned dock only by its display's waiting reason.
  std::optional<HiddenReason> reason(const DockConfig& dock) const;

  // Blocks every reservation of the plan: home as kept, visible as visible, full screen as full
  // screen. Nothing else of the plan is used.
  void add(const Coexistence::Plan& plan);
  // With `avoidSystemDock`, blocks the pin plan's reserved display on its edge as kept; records
  // the thickness of every guard zone as the guard depth of its place either way.
  void add(const SystemDockPin::Plan& plan, bool avoidSystemDock);

  bool operator==(const RebuildPlan&) const = default;

 private:
  std::unordered_map<DockPlace, HiddenReason> blocked_;
  unicode::CanonicalMap<HiddenReason> waitingDisplays_;
  std::unordered_map<DockPlace, double> edgeGuardDepth_;
};

template <>
struct CaseNames<HiddenReason> {
  static constexpr std::string_view typeName = "HiddenReason";
  static constexpr std::array<std::string_view, 4> names{
      "systemDockVisible", "systemDockKept", "systemDockFullScreen", "waitingForPreset"};
};

}  // namespace vidoduro
