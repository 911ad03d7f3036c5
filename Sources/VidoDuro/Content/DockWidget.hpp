#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "VidoDuro/Support/CaseNames.hpp"

namespace vidoduro {

// The live face a widget tile shows. Stored and exchanged by its name, which is exact (letter
// case counts): fromName<DockWidget>(text) is the widget of a name, or nothing for any other text.
enum class DockWidget {
  clock,
  date,
  calendar,
  weather,
  battery,
  cpu,
  memory,
  codex,
  claude,
  bluetoothBattery,
  gpu,
  timer,
  ipAddress,
  shelf,
};

template <>
struct CaseNames<DockWidget> {
  static constexpr std::string_view typeName = "DockWidget";
  static constexpr std::array<std::string_view, 14> names{
      "clock", "date", "calendar", "weather", "battery", "cpu", "memory",
      "codex", "claude", "bluetoothBattery", "gpu", "timer", "ipAddress", "shelf"};
};

// Processor or memory load.
constexpr bool showsSystemLoad(DockWidget w) { return w == DockWidget::cpu || w == DockWidget::memory; }

// The two AI assistants' usage readings.
constexpr bool showsAIUsage(DockWidget w) { return w == DockWidget::codex || w == DockWidget::claude; }

// Faces redrawn in place on each reading rather than on calendar boundaries.
constexpr bool updatesInPlace(DockWidget w) {
  switch (w) {
    case DockWidget::cpu:
    case DockWidget::memory:
    case DockWidget::codex:
    case DockWidget::claude:
    case DockWidget::bluetoothBattery:
    case DockWidget::gpu:
    case DockWidget::timer:
    case DockWidget::ipAddress:
      return true;
    default:
      return false;
  }
}

// The widget menu's groups, in menu order; every widget is in exactly one group.
namespace DockWidgetMenu {
inline constexpr std::array<DockWidget, 4> clockGroup{DockWidget::clock, DockWidget::date, DockWidget::calendar,
                                                      DockWidget::timer};
inline constexpr std::array<DockWidget, 5> gaugeGroup{DockWidget::battery, DockWidget::bluetoothBattery, DockWidget::cpu,
                                                      DockWidget::gpu, DockWidget::memory};
inline constexpr std::array<DockWidget, 2> usageGroup{DockWidget::codex, DockWidget::claude};
inline constexpr std::array<DockWidget, 2> placeGroup{DockWidget::weather, DockWidget::ipAddress};
inline constexpr std::array<DockWidget, 1> shelfGroup{DockWidget::shelf};
inline constexpr std::array<std::span<const DockWidget>, 5> menuGroups{
    std::span<const DockWidget>(clockGroup), std::span<const DockWidget>(gaugeGroup),
    std::span<const DockWidget>(usageGroup), std::span<const DockWidget>(placeGroup),
    std::span<const DockWidget>(shelfGroup)};
}  // namespace DockWidgetMenu

}  // namespace vidoduro
