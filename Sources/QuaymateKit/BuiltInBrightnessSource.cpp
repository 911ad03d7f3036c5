/*
 * Gets and sets a display's brightness through two functions looked up at run time. The two
 * closures handed out share one binding, so whichever is called first loads the library for both,
 * and copies of the source share it too. Each call asks about the sandbox, then makes sure of the
 * load, then tests its function pointer, in that order.
 */
#include "QuaymateKit/BuiltInBrightnessSource.hpp"

#include <mutex>

namespace quaymatekit {

namespace {

using ReadFunction = std::int32_t (*)(std::uint32_t display, float* brightness);
using WriteFunction = std::int32_t (*)(std::uint32_t display, float brightness);

// Filled once by the first operation that runs outside the sandbox.
struct Binding {
  BuiltInBrightnessSource::Loader load;
  std::once_flag once;
  std::shared_ptr<platform::DynamicLibrary> library;  // kept open while the functions are kept
  ReadFunction read = nullptr;
  WriteFunction write = nullptr;

  void loadOnce() {
    // A second thread waits here until the first has finished, so it sees both pointers set or
    // both null. The early returns also complete the flag, which is why a failed load is not
    // repeated.
    std::call_once(once, [this] {
      auto opened = load ? load(std::string(BuiltInBrightnessSource::libraryPath)) : nullptr;
      if (!opened) return;
      auto* r = reinterpret_cast<ReadFunction>(opened->symbol(std::string(BuiltInBrightnessSource::readFunction)));
      if (!r) return;
      auto* w = reinterpret_cast<WriteFunction>(opened->symbol(std::string(BuiltInBrightnessSource::writeFunction)));
      if (!w) return;
      // Members are assigned only after both lookups succeeded; until then the library is held by
      // the local pointer alone and released on failure.
      library = std::move(opened);
      read = r;
      write = w;
    });
  }
};

}  // namespace

std::shared_ptr<platform::DynamicLibrary> BuiltInBrightnessSource::defaultLoader(const std::string& path) {
  return platform::DynamicLibrary::open(path);
}

std::optional<BuiltInBrightnessSource> BuiltInBrightnessSource::displayServices(std::function<bool()> sandboxed,
                                                                                Loader load) {
  auto binding = std::make_shared<Binding>();
  binding->load = std::move(load);
  BuiltInBrightnessSource source;
  source.get = [binding, sandboxed](std::uint32_t display) -> std::optional<float> {
    // Asked on every call, not just the first. An empty function counts as not sandboxed.
    if (sandboxed && sandboxed()) return std::nullopt;
    binding->loadOnce();
    if (!binding->read) return std::nullopt;
    float value = 0;
    if (binding->read(display, &value) != 0) return std::nullopt;
    return value;
  };
  source.set = [binding, sandboxed](std::uint32_t display, float brightness) {
    if (sandboxed && sandboxed()) return false;
    binding->loadOnce();
    if (!binding->write) return false;
    return binding->write(display, brightness) == 0;
  };
  return source;
}

}  // namespace quaymatekit
