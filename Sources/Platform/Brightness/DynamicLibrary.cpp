/*
 * Wraps a dlopen handle in a shared owner whose destructor closes it, so addresses from symbol()
 * must not be used after the last owner is gone.
 */
#include "Platform/Brightness/DynamicLibrary.hpp"

#include <dlfcn.h>

namespace platform {

std::shared_ptr<DynamicLibrary> DynamicLibrary::open(const std::string& path) {
  void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) return nullptr;
  // make_shared could not reach the private constructor.
  return std::shared_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() { ::dlclose(handle_); }

void* DynamicLibrary::symbol(const std::string& name) const { return ::dlsym(handle_, name.c_str()); }

}  // namespace platform
