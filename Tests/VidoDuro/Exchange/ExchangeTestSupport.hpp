/*
 * Gives the exchange tests short constructors for exported content and for the computer an import
 * lands on. An icon's id is computed from its own PNG bytes, so an item built with that id and an
 * asset map holding the matching text agree with each other. The import context answers app
 * lookups from the path alone, so a test can run without real apps on disk.
 */
#pragma once

// Builders for the export and import tests: icon assets, displays, import contexts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "VidoDuro/Content/TabTestSupport.hpp"
#include "VidoDuro/Exchange/AppIconAssetID.hpp"
#include "VidoDuro/Exchange/ImportContext.hpp"
#include "VidoDuro/Support/Base64.hpp"
#include "VidoDuro/Support/Png.hpp"

namespace vidoduro::exchangetest {

using namespace tabtest;

// A stored icon: its canonical id and Base64 text. `shade` tells icons apart.
struct Icon {
  std::string id;
  std::string text;
};
// The shade fills the pixels before encoding, so different shades give different PNG bytes and
// therefore different ids. Equal shades are meant to give equal icons.
inline Icon icon(std::uint8_t shade) {
  Bytes rgba(std::size_t{128} * 128 * 4, shade);
  // Alpha is the fourth byte of a pixel, so starting at 3 and stepping by 4 makes the image opaque
  // and leaves the colour bytes at the shade.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  const Bytes png = *png::encodeRgba(128, 128, rgba);
  return Icon{AppIconAssetID::contentID(png), base64::encode(png)};
}

inline DockItem appWithIcon(int n, const std::string& asset) {
  DockItem item = app(n);
  item.iconAssetID = asset;
  return item;
}

inline DockItem pathItem(int n, DockItemKind kind, std::string path) {
  return DockItem{.id = uuid(n), .kind = kind, .path = std::move(path)};
}

inline ExportedDisplay display(std::string uuid, std::string name = "", bool builtIn = false,
                               bool main = false, std::optional<double> x = std::nullopt,
                               std::optional<double> width = std::nullopt,
                               std::optional<double> height = std::nullopt) {
  // Values go in by position: the fifth is fixed to true, and the one between x and width stays
  // empty.
  return ExportedDisplay{std::move(uuid), std::move(name), builtIn, main, true, x,
                         std::nullopt,    width,           height};
}

// Finds every app where it was; the default tests for the folders.
inline ImportContext context(std::vector<ExportedDisplay> displays, std::string home = "/Users/new",
                             bool sandboxed = false,
                             std::optional<std::string> container = std::nullopt) {
  // The constructor takes the container before the sandbox flag, the reverse of this helper's own
  // parameters.
  return ImportContext(
      std::move(displays), std::move(home), std::move(container), sandboxed,
      [](const std::optional<std::string>& path,
         const std::optional<std::string>& bundleID) -> std::optional<ResolvedApp> {
        // A bundle id without a path counts as not found; a path is handed back unchanged.
        if (!path) return std::nullopt;
        return ResolvedApp{*path, bundleID, "Found"};
      });
}

}  // namespace vidoduro::exchangetest
