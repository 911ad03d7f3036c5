// Feeds bytes to the simulated desktop's description loader: a desktop or a DecodingError (or
// another vidoduro::Error for a description the model refuses), nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Platform/Simulation/DesktopModel.hpp"
#include "VidoDuro/Support/Dispatch/ManualScheduler.hpp"
#include "VidoDuro/Support/Error.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto clock = std::make_shared<vidoduro::dispatch::ManualClock>();
  try {
    (void)platform::simulation::DesktopModel::fromJson(text, clock);
  } catch (const vidoduro::Error&) {
  }
  return 0;
}
