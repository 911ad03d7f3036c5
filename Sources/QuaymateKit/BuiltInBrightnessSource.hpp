#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Brightness/DynamicLibrary.hpp"

namespace quaymatekit {

// The built-in display's brightness (0 to 1) through the display-services library, which is
// opened on first use only and never again after a failed load.
struct BuiltInBrightnessSource {
  inline static constexpr std::string_view libraryPath =
      "/System/Library/PrivateFrameworks/DisplayServices.framework/DisplayServices";
  inline static constexpr std::string_view readFunction = "DisplayServicesGetBrightness";
  inline static constexpr std::string_view writeFunction = "DisplayServicesSetBrightness";

  // The display's brightness; nothing when it cannot be read.
  std::function<std::optional<float>(std::uint32_t display)> get;
  // True when the value was accepted.
  std::function<bool(std::uint32_t display, float brightness)> set;

  using Loader = std::function<std::shared_ptr<platform::DynamicLibrary>(const std::string& path)>;
  // Opens the library by path with lazy binding.
  static std::shared_ptr<platform::DynamicLibrary> defaultLoader(const std::string& path);

  // A source over the library. Inside the sandbox (`sandboxed` answers true) reads answer nothing
  // and writes false, and nothing is loaded. Otherwise the first call of either operation loads
  // the library and looks up both functions, keeping them only when both are there; the load is
  // made once, also when two first calls come from different threads. Always answers a source.
  static std::optional<BuiltInBrightnessSource> displayServices(std::function<bool()> sandboxed,
                                                                Loader load = defaultLoader);
};

}  // namespace quaymatekit
