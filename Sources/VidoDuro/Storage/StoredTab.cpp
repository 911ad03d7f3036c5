/*
 * Builds a DockTab key by key: the colour comes first and may be dropped, while the other keys are
 * required and end the decoding when they fail.
 */
#include "VidoDuro/Storage/StoredTab.hpp"

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Storage/SettingsReadIssue.hpp"
#include "VidoDuro/Storage/StoredLayout.hpp"

namespace vidoduro {

StoredTab StoredTab::decode(const json::Decoder& in) {
  DockTab tab;
  if (auto text = in.optional<std::string>("color")) {
    tab.color = fromName<TabColor>(*text);
    if (!tab.color) {
      // A decoder without a ledger still drops the colour; only the record of it is lost.
      if (DecodeLedger* ledger = DecodeLedger::of(in)) {
        CodingPath path = in.codingPath();
        path.emplace_back("color");
        // Cleaning comes before clipping, so the limit counts the text that is really shown, not
        // characters that cleaning changes.
        const std::string shown =
            TextHygiene::clipped(TextHygiene::clean(*text), StoredTabReasons::quotedColourLimit);
        ledger->append(SettingsReadIssue{SettingsReadIssue::pathText(path),
                                         "unknown colour \"" + shown + "\" is shown as no colour",
                                         0});
      }
    }
  }
  tab.id = in.required<Uuid>("id");
  tab.name = in.required<std::string>("name");
  tab.runningApps = in.required<RunningAppsChoice>("runningApps");
  tab.contentRevision = in.required<std::uint64_t>("contentRevision");
  tab.layout = in.required<StoredLayout>("layout").value;
  return StoredTab{std::move(tab)};
}

}  // namespace vidoduro
