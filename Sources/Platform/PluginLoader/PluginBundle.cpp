/*
 * Loads a plugin's shared library after narrowing down which file it is: resolve the paths,
 * require the bundle to lie in the container, open the executable, check the opened file, load it,
 * and compare what was loaded with what was opened. Each failed step returns null with a reason. A
 * successful load gives a shared object that looks up symbols and leads to the plugin's principal
 * class.
 */
#include "Platform/PluginLoader/PluginBundle.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "Platform/PluginLoader/PrincipalClass.hpp"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::optional<fs::path> resolved(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::canonical(path, error);
  if (error) return std::nullopt;
  return real;
}

// Compares whole path components, so "/opt/app" holds "/opt/app/x" but not "/opt/application". A
// path lies within itself. Links and ".." are not interpreted, so both paths must be resolved
// beforehand.
bool isWithin(const fs::path& inner, const fs::path& outer) {
  auto innerPart = inner.begin();
  for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart) {
    if (innerPart == inner.end() || *innerPart != *outerPart) return false;
  }
  return true;
}

void fail(std::string* failure, std::string text) {
  if (failure != nullptr) *failure = std::move(text);
}

// Closes the file on every way out of load, early returns included.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::shared_ptr<PluginBundle> PluginBundle::load(const fs::path& bundleUrl,
                                                 const fs::path& container, std::string* failure) {
  const std::optional<fs::path> root = resolved(container);
  const std::optional<fs::path> bundlePath = resolved(bundleUrl);
  if (!root || !bundlePath) {
    fail(failure, "no bundle at " + bundleUrl.string());
    return nullptr;
  }
  if (!isWithin(*bundlePath, *root)) {
    fail(failure, bundlePath->string() + " lies outside " + root->string());
    return nullptr;
  }
  Bundle bundle(*bundlePath);
  const std::optional<fs::path> executable = bundle.executablePath();
  if (!executable) {
    fail(failure, "the bundle names no executable");
    return nullptr;
  }
  // The file is opened and checked first; the code loaded must be that very file, which is
  // told by its device and inode once loaded. (Loading through "/proc/self/fd/N" would not do:
  // the loader reuses an object already loaded under the same name.)
  Descriptor file{::open(executable->c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    fail(failure, "cannot open " + executable->string() + ": " + std::strerror(errno));
    return nullptr;
  }
  std::error_code error;
  // The kernel's link for the descriptor names the file that was really opened, so an executable
  // that is itself a link is judged by its target, not by where the link lies.
  const fs::path opened = fs::read_symlink("/proc/self/fd/" + std::to_string(file.fd), error);
  if (error || !isWithin(opened, *root)) {
    fail(failure, "the executable lies outside " + root->string());
    return nullptr;
  }
  struct stat info {};
  // Asks the descriptor, not the path, so the device and inode kept here belong to the opened file
  // even if the path is replaced later.
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    fail(failure, "the executable is not a file");
    return nullptr;
  }
  ::dlerror();
  // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
  // keeps the plugin's symbols from serving libraries loaded later.
  void* handle = ::dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = ::dlerror();
    fail(failure, std::string("the code does not load: ") + (why != nullptr ? why : "unknown"));
    return nullptr;
  }
  link_map* loaded = nullptr;
  struct stat loadedInfo {};
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &loaded) != 0 || loaded == nullptr ||
      loaded->l_name == nullptr || ::stat(loaded->l_name, &loadedInfo) != 0 ||
      loadedInfo.st_dev != info.st_dev || loadedInfo.st_ino != info.st_ino) {
    // Not the file checked: it is not used (and, being loaded, stays loaded).
    fail(failure, "the executable changed while it was loaded");
    return nullptr;
  }
  // The constructor is private, which rules out make_shared. The shared pointer is needed all the
  // same, because principalClass calls shared_from_this.
  return std::shared_ptr<PluginBundle>(new PluginBundle(Bundle(*bundlePath), handle));
}

void* PluginBundle::symbol(const std::string& name) const {
  if (name.empty()) return nullptr;
  // A lookup through a handle also searches the libraries that the plugin depends on, not just the
  // plugin's own file.
  return ::dlsym(handle_, name.c_str());
}

std::optional<PrincipalClass> PluginBundle::principalClass() const {
  const std::optional<std::string> name = bundle_.infoString("NSPrincipalClass");
  if (!name) return std::nullopt;
  return PrincipalClass::find(shared_from_this(), *name);
}

}  // namespace platform
