/*
 * Covers how a display gets its text key, how equal keys are told apart, which keys count as
 * stable, and how a list of keys becomes the fingerprint of a display set. The probe() builder
 * keeps vendor and model fixed and varies the rest, so expected keys can be written out in full.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Displays/DisplayDeviceIdentity.hpp"
#include "VidoDuro/Displays/DisplayIdentity.hpp"
#include "VidoDuro/Displays/DisplaySet.hpp"

namespace vidoduro {
namespace {

using DisplayIdentity::Probe;
using Keys = std::vector<std::string>;

Probe probe(std::optional<std::string> uuid, std::uint32_t serial, std::uint32_t displayID,
            double x = 0, double y = 0) {
  return Probe{std::move(uuid), 1552, 41001, serial, displayID, x, y};
}

TEST(DisplayIdentityNames, BaseKeys) {
  // The choices in order: a UUID with readable text, then vendor, model and serial, then the
  // display ID when the serial is 0 as well.
  EXPECT_EQ(DisplayIdentity::baseName(probe("37D8832A-2D66", 7, 1)), "37D8832A-2D66");
  EXPECT_EQ(DisplayIdentity::baseName(probe("\x01\x02", 7, 1)), "display-v1552-m41001-s7");
  EXPECT_EQ(DisplayIdentity::baseName(probe(std::nullopt, 0, 69733)), "display-69733");
  // A control character beside other text: the key is the text as given.
  EXPECT_EQ(DisplayIdentity::baseName(probe("A\x01"
                                            "B",
                                            0, 1)),
            "A\x01"
            "B");
}

TEST(DisplayIdentityNames, RepeatsAreToldApartByPosition) {
  EXPECT_TRUE(DisplayIdentity::names({}).empty());
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed);
    // The display at x = -1920 lies further left and keeps the plain key, while the one at 0
    // becomes U#2. Swapping the input must not change which display gets which key.
    std::vector<Probe> probes{probe("U", 0, 1, 0, 0), probe("U", 0, 2, -1920, 0)};
    if (reversed) std::swap(probes[0], probes[1]);
    const Keys keys = DisplayIdentity::names(probes);
    EXPECT_EQ(keys[reversed ? 1 : 0], "U#2");
    EXPECT_EQ(keys[reversed ? 0 : 1], "U");
  }
  // Serial and position are equal here, so the display ID breaks the tie: 10 stays plain, 20 gets
  // #2 and 30 gets #3. The keys come back in input order, hence #3 first.
  const Keys bySerial =
      DisplayIdentity::names({probe(std::nullopt, 5, 30), probe(std::nullopt, 5, 10),
                              probe(std::nullopt, 5, 20), probe(std::nullopt, 0, 40)});
  EXPECT_EQ(bySerial, (Keys{"display-v1552-m41001-s5#3", "display-v1552-m41001-s5",
                            "display-v1552-m41001-s5#2", "display-40"}));
}

TEST(DisplayIdentityNames, Stability) {
  // The serial form needs a serial that is not 0, has no leading zero and has nothing after its
  // digits. Numbered repeats and keys made from a display ID are not stable.
  const std::vector<std::pair<std::string, bool>> cases{
      {"display-v1-m2-s10", true},
      {"display-v1-m2-s0", false},
      {"display-v1-m2-s010", false},
      {"display-4", false},
      {"U#2", false},
      {"", false},
      {"37D8832A-2D66", true},
      {"display-v1-m2-s", false},
      {"display-v1-m2-s3x", false},
  };
  for (const auto& [key, stable] : cases) {
    SCOPED_TRACE(key);
    EXPECT_EQ(DisplayIdentity::isStable(key), stable);
  }
}

TEST(DisplayDeviceIdentity, InitialiserCleansAndClipsTheName) {
  // The control character in front has to go for the name to begin with Studio, and the 300
  // trailing letters push it past the limit of 200.
  const DisplayDeviceIdentity id(1, 2, 3, "\x07Studio\u200B" + std::string(300, 'x'), 10, 20);
  EXPECT_EQ(id.name.substr(0, 6), "Studio");
  EXPECT_EQ(id.name.size(), 200u);
  EXPECT_EQ(id.pixelHeight, 20);
  // Names are compared as canonically equivalent texts.
  const DisplayDeviceIdentity composed(1, 2, 0, "Caf\u00E9", 10, 20);
  // One accented letter against a plain letter with a combining accent. Both serials are 0, so the
  // names must decide.
  const DisplayDeviceIdentity decomposed(1, 2, 0, "Cafe\u0301", 10, 20);
  EXPECT_TRUE(composed.matches(decomposed));
}

TEST(DisplaySetFingerprint, Cases) {
  using DisplaySet::Fingerprint;
  // A display without a key is left out and makes the fingerprint unstable, but having no displays
  // at all does not.
  EXPECT_EQ(DisplaySet::fingerprint({std::nullopt}), (Fingerprint{{}, false}));
  EXPECT_EQ(DisplaySet::fingerprint({}), (Fingerprint{{}, true}));
  // Repeats are numbered here, not dropped as in DisplaySet::canonical. The flag is not isStable()
  // applied to the keys: A#2 and, below, display-4 both pass.
  EXPECT_EQ(DisplaySet::fingerprint({"A", "A"}), (Fingerprint{{"A", "A#2"}, true}));
  EXPECT_EQ(DisplaySet::fingerprint({"\x07", "B"}), (Fingerprint{{"B"}, false}));
  EXPECT_EQ(DisplaySet::fingerprint({"display-4"}), (Fingerprint{{"display-4"}, true}));
  std::vector<std::optional<std::string>> seventeen;
  for (int i = 0; i < 17; ++i) seventeen.push_back("k" + std::to_string(100 + i));
  // A set cut to 16 keys no longer stands for all the displays, so it is marked unstable.
  const Fingerprint cut = DisplaySet::fingerprint(seventeen);
  EXPECT_EQ(cut.set.size(), 16u);
  EXPECT_FALSE(cut.stable);
}

}  // namespace
}  // namespace vidoduro
