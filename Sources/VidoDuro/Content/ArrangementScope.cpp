/*
 * Turns an arrangement scope into its one-key JSON form and back, and reads the slot out of the
 * variant.
 */
#include "VidoDuro/Content/ArrangementScope.hpp"

#include <array>
#include <string_view>

namespace vidoduro {

namespace {

// The order is fixed: decode takes index 0 as the current arrangement and anything else as a
// preset.
constexpr std::array<std::string_view, 2> caseKeys{"current", "preset"};

}  // namespace

std::optional<std::int64_t> ArrangementScope::slot() const {
  if (const auto* p = std::get_if<Preset>(&value)) return p->slot;
  return std::nullopt;
}

ArrangementScope ArrangementScope::decode(const json::Decoder& in) {
  const json::CaseKey key = json::decodeCaseKey(in, caseKeys);
  // Both cases need an object here, so {"current": 1} fails although its payload is otherwise
  // unused.
  if (key.payload.kind() != json::Decoder::Kind::object) key.payload.typeMismatch("an object");
  if (key.index == 0) return current();
  return preset(key.payload.required<std::int64_t>("slot"));
}

json::Value ArrangementScope::encode() const {
  if (const auto* p = std::get_if<Preset>(&value)) {
    json::Value payload = json::Value::object();
    payload.set("slot", json::Value(static_cast<long long>(p->slot)));
    return json::encodeCase("preset", std::move(payload));
  }
  return json::encodeCase("current");
}

}  // namespace vidoduro
