/*
 * Combines a Dock locator with two hold models and turns each set of facts into the inputs for
 * Coexistence. `look` stores the facts, locates the Dock and re-targets both models;
 * `pointerMoved` and `expire` then change the holds between looks. `scene` gathers facts, location
 * and holds, `outcome` resolves that scene, and `pushZones` lays strips along the resolved edge.
 * None of these results is cached, so each call reflects the latest holds.
 */
#include "VidoDuro/SystemDock/SystemDockWatch.hpp"

#include <algorithm>

namespace vidoduro {

// The models differ in hold depth: a slide-in hold lasts while the pointer is within 160 points of
// the edge, an arrival hold only within 2.
SystemDockWatch::SystemDockWatch(std::optional<DockEdge> lastSeenEdge)
    : locator_(lastSeenEdge),
      slideIn_(SystemDockSlideIn::releaseDepth),
      arrival_(arrivalHoldDepth) {}

SystemDockLocator::Location SystemDockWatch::look(const Facts& facts, double now) {
  // Stored first because `rememberedEdge` and `windowDisplayUUID` read `facts_` further down;
  // stored later, they would answer from the previous look.
  facts_ = facts;
  std::vector<SystemDockLocator::Display> displays;
  displays.reserve(facts.screens.size());
  unicode::CanonicalMap<Rect> frames;
  for (const Screen& screen : facts.screens) {
    displays.push_back({screen.uuid, screen.bounds, screen.reservedEdge});
    frames.emplace(screen.uuid, screen.frame);  // the first screen of a UUID wins
  }
  location_ = locator_.locate(displays, facts.sighting, now);

  // Read after `locate`, so the locator's edge as of this look takes precedence over the one in
  // the facts.
  const std::optional<DockEdge> remembered = rememberedEdge();
  // This must run before the arrival model is re-targeted. `arrival_.places()` still holds the
  // places foretold under the previous targets, and `setTargets` drops those no longer targeted,
  // which would lose the edge where the pointer called the Dock.
  slideIn_.follow(location_,
                  Coexistence::slideInTargets(location_, frames, facts.preferredEdge, remembered,
                                              facts.chosenEdge, facts.avoidSystemDock),
                  arrival_.places(), now);
  arrival_.setTargets(Coexistence::arrivalTargets(location_, facts.screens, windowDisplayUUID(),
                                                  facts.preferredEdge, remembered, facts.chosenEdge,
                                                  facts.avoidSystemDock, facts.separateSpaces,
                                                  facts.sighting.hiddenByPelmora),
                      now);
  return location_;
}

bool SystemDockWatch::pointerMoved(const Point& to, double now) {
  bool changed = false;
  // The call stands left of `||` so that it runs even when `changed` is already true. A model
  // without targets is not told of the move.
  if (!slideIn_.targets().empty()) changed = slideIn_.pointerMoved(to, now) || changed;
  if (!arrival_.targets().empty()) changed = arrival_.pointerMoved(to, now) || changed;
  return changed;
}

bool SystemDockWatch::expire(double now) {
  // Both results are taken before they are combined; a direct `||` would skip the arrival model
  // whenever the slide-in model changed.
  const bool slideInChanged = slideIn_.expire(now);
  const bool arrivalChanged = arrival_.expire(now);
  return slideInChanged || arrivalChanged;
}

std::optional<double> SystemDockWatch::releaseDeadline() const {
  const std::optional<double> a = slideIn_.releaseDeadline();
  const std::optional<double> b = arrival_.releaseDeadline();
  // With deadlines 12.4 and 11.9 the answer is 11.9; the hold due at 12.4 is still there after
  // `expire` and sets the next deadline.
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

bool SystemDockWatch::watchesPointer() const {
  return !slideIn_.targets().empty() || !arrival_.targets().empty();
}

std::unordered_set<DockPlace> SystemDockWatch::watchedPlaces() const {
  std::unordered_set<DockPlace> places;
  for (const SystemDockSlideIn::Target& target : slideIn_.targets()) places.insert(target.place);
  for (const SystemDockSlideIn::Target& target : arrival_.targets()) places.insert(target.place);
  return places;
}

bool SystemDockWatch::wantsPointer(const std::unordered_set<DockPlace>& docks,
                                   std::size_t displayCount, bool anyDockOnScreen,
                                   bool avoidSystemDock, bool hiddenByUs) const {
  if (!avoidSystemDock || hiddenByUs) return false;
  // With two or more displays, any dock on screen is enough, whatever its edge; otherwise one of
  // `docks` must lie on a watched place.
  if (displayCount >= 2 && anyDockOnScreen) return true;
  const std::unordered_set<DockPlace> watched = watchedPlaces();
  return std::any_of(docks.begin(), docks.end(),
                     [&](const DockPlace& place) { return watched.contains(place); });
}

// The targets go along with the holds, so `watchesPointer` is false until the next `look`. Facts
// and location stay, so `scene` keeps answering, just without held places.
void SystemDockWatch::forgetPointer() {
  slideIn_ = SystemDockSlideIn(SystemDockSlideIn::releaseDepth);
  arrival_ = SystemDockSlideIn(arrivalHoldDepth);
}

std::optional<DockEdge> SystemDockWatch::rememberedEdge() const {
  if (locator_.lastSeenEdge()) return locator_.lastSeenEdge();
  return facts_ ? facts_->rememberedEdge : std::nullopt;
}

std::optional<std::string> SystemDockWatch::windowDisplayUUID() const {
  if (!facts_ || !facts_->sighting.windowBounds) return std::nullopt;
  const Rect& window = *facts_->sighting.windowBounds;
  // The window and `screen.bounds` both use global top-left points; `screen.frame` has y running
  // up and would not match. A centre on no screen gives no display.
  const Point centre{window.midX(), window.midY()};
  for (const Screen& screen : facts_->screens)
    if (screen.bounds.contains(centre)) return screen.uuid;
  return std::nullopt;
}

std::optional<Coexistence::Scene> SystemDockWatch::scene() const {
  if (!facts_) return std::nullopt;
  std::vector<Coexistence::Display> displays;
  displays.reserve(facts_->screens.size());
  for (const Screen& screen : facts_->screens)
    displays.push_back({screen.uuid, screen.isMain, screen.isFullScreen});
  // The slide-in model contributes only its most recently taken hold, the arrival model all of its
  // held places.
  return Coexistence::Scene{
      .location = location_,
      .slidIn = slideIn_.place(),
      .arriving = arrival_.places(),
      .windowDisplayUUID = windowDisplayUUID(),
      .hiddenByUs = facts_->sighting.hiddenByPelmora,
      .preferredEdge = facts_->preferredEdge,
      .rememberedEdge = rememberedEdge(),
      .chosenEdge = facts_->chosenEdge,
      .environment = facts_->environment,
      .hideRequested = facts_->hideRequested,
      .hideConsented = facts_->hideConsented,
      .avoidSystemDock = facts_->avoidSystemDock,
      .displays = std::move(displays),
      .separateSpaces = facts_->separateSpaces,
  };
}

std::optional<Coexistence::Outcome> SystemDockWatch::outcome() const {
  const std::optional<Coexistence::Scene> current = scene();
  if (!current) return std::nullopt;
  return Coexistence::resolve(*current);
}

std::vector<SystemDockWatch::PushZone> SystemDockWatch::pushZones() const {
  const std::optional<Coexistence::Outcome> resolved = outcome();
  if (!resolved) return {};
  std::vector<DockEdge> edges{resolved->edge};
  if (resolved->edgeIsAssumed) edges = {DockEdge::bottom, DockEdge::left, DockEdge::right};
  std::vector<PushZone> zones;
  // `facts_` is set here, because `outcome` is absent without it.
  for (const Screen& screen : facts_->screens) {
    const Rect& f = screen.frame;
    for (const DockEdge edge : edges) {
      Rect strip;
      switch (edge) {
        case DockEdge::bottom:
          strip = Rect::make(f.minX(), f.minY(), f.width(), pushDepth);
          break;
        case DockEdge::top:
          // AppKit's y runs up, so the top strip starts below `maxY`: a frame from y 0 to 900
          // gives a strip from 896 to 900.
          strip = Rect::make(f.minX(), f.maxY() - pushDepth, f.width(), pushDepth);
          break;
        case DockEdge::left:
          strip = Rect::make(f.minX(), f.minY(), pushDepth, f.height());
          break;
        case DockEdge::right:
          strip = Rect::make(f.maxX() - pushDepth, f.minY(), pushDepth, f.height());
          break;
      }
      zones.push_back({screen.uuid, edge, strip});
    }
  }
  return zones;
}

}  // namespace vidoduro
