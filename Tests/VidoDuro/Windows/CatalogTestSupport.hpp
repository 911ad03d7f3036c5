/*
 * Builds catalog identifiers and records from small integers; the same number gives an equal
 * identifier on each call, so records built separately can be compared.
 */
#pragma once

#include <fmt/format.h>

#include <optional>
#include <string>

#include "VidoDuro/Support/Geometry.hpp"
#include "VidoDuro/Windows/CatalogRecords.hpp"

namespace vidoduro::catalogtest {

// Keep n at zero or above: a minus sign would spoil the UUID text, and the parse result is
// dereferenced without a check.
inline Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }
inline ProcessInstanceID process(int n) { return ProcessInstanceID(uuid(n)); }
// The offset keeps tokens apart from process identifiers with numbers below 65536.
inline WindowActionToken token(int n) { return WindowActionToken(uuid(0x10000 + n)); }
inline Rect R(double x, double y, double w, double h) { return Rect::make(x, y, w, h); }

inline AXWindowRecord ax(int tokenNumber, int processNumber, Rect frame, double capturedAt) {
  return AXWindowRecord{token(tokenNumber), process(processNumber), "Window", frame, false, false,
                        capturedAt};
}

inline CGWindowRecord cg(std::uint32_t windowID, int processNumber, Rect frame, double capturedAt,
                         std::optional<bool> onScreen = true) {
  return CGWindowRecord{windowID, process(processNumber), frame, onScreen, capturedAt};
}

}  // namespace vidoduro::catalogtest
