#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "VidoDuro/Storage/FileURL.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/FilePath.hpp"
#include "VidoDuro/Support/SystemCalls.hpp"

namespace vidoduro {

URL SettingsStore::resolvingLinks(const URL& url) {
  SystemCalls& calls = SystemCalls::current();
  URL current = url;
  for (int step = 0; step < maxLinkSteps; ++step) {
    const std::string path = FileURL::path(current);
    std::string destination(4096, '\0');
    const ssize_t length = calls.readlink(path.c_str(), destination.data(), destination.size());
    if (length < 0 || static_cast<std::size_t>(length) >= destination.size()) return current;
    destination.resize(static_cast<std::size_t>(length));
    if (destination.empty()) return current;
    const std::string next =
        destination.front() == '/'
            ? destination
            : FilePath::appending(FileURL::path(FileURL::folder(current)), destination);
    current = FileURL::fromPath(next);
  }
  return current;
}

}  // namespace vidoduro
