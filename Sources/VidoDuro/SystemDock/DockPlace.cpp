/*
 * Lets places act as hash table keys, so that two canonically equivalent spellings of a display
 * key lead to the same entry.
 */
#include "VidoDuro/SystemDock/DockPlace.hpp"

#include "VidoDuro/Content/ArrangementScope.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

bool DockPlace::operator==(const DockPlace& other) const {
  return edge == other.edge && unicode::canonicallyEqual(displayUUID, other.displayUUID);
}

}  // namespace vidoduro

std::size_t std::hash<vidoduro::DockPlace>::operator()(const vidoduro::DockPlace& place) const {
  const std::hash<std::string_view> text;
  // Normalizing comes first because equal places must hash alike.
  std::size_t seed = text(vidoduro::unicode::nfc(place.displayUUID));
  vidoduro::detail::hashCombine(seed, text(vidoduro::caseName(place.edge)));
  return seed;
}
