/*
 * Holds the comparison and JSON form of a display's hardware identity. The constructor normalises
 * the name, whereas decode() fills the fields directly, so matches() compares names by canonical
 * equivalence and cannot presume they were cleaned.
 */
#include "VidoDuro/Displays/DisplayDeviceIdentity.hpp"

#include "VidoDuro/Settings/TextHygiene.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

DisplayDeviceIdentity::DisplayDeviceIdentity(std::uint32_t vendor, std::uint32_t model,
                                             std::uint32_t serial, std::string_view name,
                                             std::int64_t pixelWidth, std::int64_t pixelHeight)
    : vendor(vendor),
      model(model),
      serial(serial),
      name(TextHygiene::clipped(TextHygiene::clean(name), 200)),
      pixelWidth(pixelWidth),
      pixelHeight(pixelHeight) {}

bool DisplayDeviceIdentity::matches(const DisplayDeviceIdentity& other) const {
  if (vendor != other.vendor || model != other.model) return false;
  // If either serial is 0, the decision falls to name and pixel size. Matching is therefore not
  // transitive: with all else equal, serial 1 matches 0 and 0 matches 2, but 1 does not match 2.
  if (serial != 0 && other.serial != 0) return serial == other.serial;
  // Without the emptiness and size checks, two displays with unknown names and sizes would count
  // as equal. Checking this side suffices, as the other must equal it.
  return !name.empty() && unicode::canonicallyEqual(name, other.name) && pixelWidth > 0 &&
         pixelHeight > 0 && pixelWidth == other.pixelWidth && pixelHeight == other.pixelHeight;
}

DisplayDeviceIdentity DisplayDeviceIdentity::decode(const json::Decoder& in) {
  DisplayDeviceIdentity out;
  out.vendor = in.required<std::uint32_t>("vendor");
  out.model = in.required<std::uint32_t>("model");
  out.serial = in.required<std::uint32_t>("serial");
  // Bypasses the constructor's cleaning and clipping, so encoding a decoded identity writes the
  // same name again.
  out.name = in.required<std::string>("name");
  out.pixelWidth = in.required<std::int64_t>("pixelWidth");
  out.pixelHeight = in.required<std::int64_t>("pixelHeight");
  return out;
}

json::Value DisplayDeviceIdentity::encode() const {
  json::Value out = json::Value::object();
  out.set("vendor", json::encode(vendor))
      .set("model", json::encode(model))
      .set("serial", json::encode(serial))
      .set("name", json::Value(name))
      .set("pixelWidth", json::encode(pixelWidth))
      .set("pixelHeight", json::encode(pixelHeight));
  return out;
}

}  // namespace vidoduro
