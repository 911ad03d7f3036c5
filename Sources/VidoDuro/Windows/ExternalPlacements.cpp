/*
 * Turns sibling messages into placements and remembers the recent ones, so that a window can be
 * checked against them. `parse` stores nothing: a placement it accepts counts only once it is
 * passed to `record`, and `protects` then searches the entries. Appending at the end keeps them
 * oldest first, which both the trimming in `record` and the search order in `protects` depend on.
 * Both must be given times of the same clock.
 */
#include "VidoDuro/Windows/ExternalPlacements.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

namespace {

// A NaN difference compares false, so a frame with a NaN coordinate matches nothing, itself
// included.
bool within(double a, double b) { return std::fabs(a - b) <= ExternalPlacements::tolerance; }

std::optional<ExternalPlacements::Placement> read(std::string_view text) {
  const json::Document document = json::Document::parse(text);
  const json::Decoder root = document.root();
  if (root.required<std::int64_t>("schema") != 1) return std::nullopt;
  // Range-checked as a 64-bit number first, so an outside value never converts out of range.
  const std::int64_t pid = root.required<std::int64_t>("pid");
  if (pid <= 0 || pid > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  const json::Decoder frame = root.nested("frame");
  const Rect rect = Rect::make(frame.required<double>("x"), frame.required<double>("y"),
                               frame.required<double>("width"), frame.required<double>("height"));
  if (!rect.isFinite() || !(rect.size.width > 0) || !(rect.size.height > 0)) return std::nullopt;
  return ExternalPlacements::Placement{static_cast<std::int32_t>(pid), rect};
}

}  // namespace

bool ExternalPlacements::framesMatch(const Rect& a, const Rect& b) {
  const Rect s = a.standardized();
  const Rect t = b.standardized();
  return within(s.origin.x, t.origin.x) && within(s.origin.y, t.origin.y) &&
         within(s.size.width, t.size.width) && within(s.size.height, t.size.height);
}

std::optional<ExternalPlacements::Placement> ExternalPlacements::parse(
    std::string_view text, const std::vector<Rect>& displays,
    const std::function<bool(std::int32_t)>& acceptsPID) {
  if (text.size() > maxMessageBytes) return std::nullopt;
  std::optional<Placement> placement;
  try {
    placement = read(text);
  } catch (const DecodingError&) {
    // Only a DecodingError turns into a refusal; any other exception leaves `parse`.
    return std::nullopt;
  }
  if (!placement) return std::nullopt;
  const Rect& frame = placement->frame;
  // One display must pass all the tests by itself. A display 1440 wide takes a frame 1442 wide but
  // not one of 1443, and a frame that merely touches its edge shares no area.
  const bool fits = std::any_of(displays.begin(), displays.end(), [&](const Rect& display) {
    const Rect shared = frame.intersection(display);
    return !shared.isNull() && shared.size.width > 0 && shared.size.height > 0 &&
           frame.size.width <= display.width() + tolerance &&
           frame.size.height <= display.height() + tolerance;
  });
  if (!fits) return std::nullopt;
  // An empty function refuses too; calling it would throw.
  if (!acceptsPID || !acceptsPID(placement->pid)) return std::nullopt;
  return placement;
}

void ExternalPlacements::record(std::int32_t pid, const Rect& frame, double now) {
  // Erasing before appending moves a repeated announcement to the newest place with a fresh time,
  // unconfirmed again.
  std::erase_if(entries,
                [&](const Entry& e) { return e.pid == pid && framesMatch(e.frame, frame); });
  entries.push_back(Entry{pid, frame, now, false});
  if (entries.size() > capacity) {
    entries.erase(entries.begin(),
                  entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - capacity));
  }
}

bool ExternalPlacements::protects(std::int32_t pid, const Rect& frame, double now) {
  // Expiring before the search keeps a late window from confirming an outdated entry. Announced at
  // 10, an unconfirmed entry still counts at 12 but not at 12.5.
  std::erase_if(entries,
                [&](const Entry& e) { return !e.confirmed && now - e.announced > lifetime; });
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
    return e.pid == pid && framesMatch(e.frame, frame);
  });
  if (it == entries.end()) return false;
  it->confirmed = true;
  return true;
}

}  // namespace vidoduro
