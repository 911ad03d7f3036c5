#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A shared library loaded with lazy binding; closed when the last owner lets go.
class DynamicLibrary {
 public:
  // Nothing when the library cannot be loaded.
  static std::shared_ptr<DynamicLibrary> open(const std::string& path);
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of a symbol; nullptr when the library has none of that name.
  void* symbol(const std::string& name) const;

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
