#pragma once

#include <optional>
#include <string>

#include "VidoDuro/Content/DockWidget.hpp"

namespace vidoduro {

// What one widget tile shows.
struct WidgetFace {
  DockWidget widget;
  std::optional<std::string> top;     // a caption above the value
  std::string value;                  // the main text
  std::optional<std::string> bottom;  // a caption below the value
  std::optional<std::string> symbol;  // the name of a system symbol image
  std::optional<int> meter;           // a gauge level, 0...100
  std::string spoken;                 // the accessibility text

  bool operator==(const WidgetFace&) const = default;

  // Identifies what is drawn, so a tile redraws only when it changes:
  // "widget:<raw value>:<top>|<value>|<bottom>|<symbol>", absent texts empty, then "|<meter>" only
  // when there is a meter. The spoken text is not part of it.
  std::string key() const;
};

}  // namespace vidoduro
