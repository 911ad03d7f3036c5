#pragma once

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/DockConfig.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// Readable failure output: docks and appearance values print as their JSON form.
template <class T>
void printAsJson(const T& value, std::ostream* os) {
  try {
    *os << json::encodeToString(value, json::WriterOptions::journal);
  } catch (const EncodingError&) {
    *os << "(a value with a non-finite number)";
  }
}
inline void PrintTo(const DockConfig& value, std::ostream* os) { printAsJson(value, os); }
inline void PrintTo(const DockAppearanceOverrides& value, std::ostream* os) {
  printAsJson(value, os);
}
inline void PrintTo(const DockFloat& value, std::ostream* os) { printAsJson(value, os); }

}  // namespace vidoduro

namespace vidoduro::testing {

inline Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

// A plain dock on "display-1": bottom, centred, enabled, shared content, no own size or list.
inline DockConfig plainDock(std::optional<DockLayout> items = std::nullopt,
                            bool usesOwnIconSize = false, double iconSize = 52,
                            std::optional<bool> magnification = std::nullopt,
                            std::optional<DockZone> zone = std::nullopt) {
  return DockConfig(uuid(1), "display-1", DockEdge::bottom, DockAlignment::center, true, false,
                    std::move(items), usesOwnIconSize, iconSize, std::nullopt, std::nullopt,
                    std::nullopt, RunningAppMonitorScope::allDisplays, false, std::move(zone),
                    magnification);
}

// Reads one dock from JSON text, optionally with a decoding context.
inline DockConfig readDock(std::string_view text, const json::Context* context = nullptr,
                           bool ignoringWindowSettings = false) {
  const json::Document document = json::Document::parse(text);
  const json::Decoder root = document.root(context);
  return DockConfig::decode(root, ignoringWindowSettings);
}

// The dock's written JSON as a value, for looking at single keys.
inline json::Value written(const DockConfig& dock) { return dock.encode(); }

}  // namespace vidoduro::testing
