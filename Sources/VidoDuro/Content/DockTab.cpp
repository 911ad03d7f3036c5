#include "VidoDuro/Content/DockTab.hpp"

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

bool DockTab::operator==(const DockTab& other) const {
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
  json::Value out = json::Value::object();
  out.set("id", json::encode(id));
  out.set("name", json::Value(name));
  out.setIfPresent("color", color);
  out.set("runningApps", json::encode(runningApps));
  out.set("contentRevision", json::encode(contentRevision));
  out.set("layout", layout.encode());
  return out;
}

}  // namespace vidoduro
