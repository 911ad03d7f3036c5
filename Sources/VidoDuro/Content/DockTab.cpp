/*
 * Compares tabs and moves them to and from JSON. encodeMembers lists the written members once for
 * both the tree and the stream writer, and decode reads the same keys, so a new field has to be
 * added to both and to the equality.
 */
#include "VidoDuro/Content/DockTab.hpp"

#include "VidoDuro/Support/JsonMembers.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

bool DockTab::operator==(const DockTab& other) const {
  // Equal bytes settle it first; the Unicode comparison runs only for names whose bytes differ,
  // such as a precomposed "é" and "e" with a combining accent.
  return id == other.id && (name == other.name || unicode::canonicallyEqual(name, other.name)) &&
         color == other.color && runningApps == other.runningApps &&
         contentRevision == other.contentRevision && layout == other.layout;
}

DockTab DockTab::decode(const json::Decoder& in) {
  DockTab tab;
  tab.id = in.required<Uuid>("id");
  tab.name = in.required<std::string>("name");
  tab.color = in.optional<TabColor>("color");
  tab.runningApps = in.required<RunningAppsChoice>("runningApps");
  tab.contentRevision = in.required<std::uint64_t>("contentRevision");
  tab.layout = in.required<DockLayout>("layout");
  return tab;
}

json::Value DockTab::encode() const {
  return json::treeOf(*this);
}

template <class Members>
void DockTab::encodeMembers(Members& out) const {
  out.reserve(6);
  out.add("id", json::encode(id));
  out.field("name", name);
  out.addIfPresent("color", color);
  out.add("runningApps", json::encode(runningApps));
  out.add("contentRevision", json::encode(contentRevision));
  out.object("layout", [this](auto& m) { layout.encodeMembers(m); });
}

// The template body is visible only in this source file, so callers elsewhere can link only
// against the writer types instantiated here.
template void DockTab::encodeMembers(json::TreeMembers&) const;
template void DockTab::encodeMembers(json::StreamMembers&) const;

}  // namespace vidoduro
