#pragma once

#include <cstdint>
#include <variant>

namespace vidoduro {

// What to do about presets after the connected displays changed: load the preset in a slot, ask
// the user whether to load it, or keep the current settings.
struct PresetDecision {
  struct Load {
    std::int64_t slot;
    bool operator==(const Load&) const = default;
  };
  struct Ask {
    std::int64_t slot;
    bool operator==(const Ask&) const = default;
  };
  struct Stay {
    bool operator==(const Stay&) const = default;
  };

  std::variant<Load, Ask, Stay> value{Stay{}};

  static PresetDecision load(std::int64_t slot) { return PresetDecision{Load{slot}}; }
  static PresetDecision ask(std::int64_t slot) { return PresetDecision{Ask{slot}}; }
  static PresetDecision stay() { return PresetDecision{Stay{}}; }

  bool operator==(const PresetDecision&) const = default;
};

}  // namespace vidoduro
