/*
 * Decides whether a feed URL may be used. accepted checks length, exact spelling, the parts of the
 * URL and its path, then lets through https on a valid host without a port or the plain http form
 * that isLoopback recognises.
 */
#include "Quayfresh/Installer/InstallerFeed.hpp"

#include <charconv>

#include "Quayfresh/Manifest/UpdateConfiguration.hpp"

namespace quayfresh::InstallerFeed {

std::optional<URLParts> accepted(const std::optional<std::string>& feed) {
  if (!feed || feed->size() > maxFeedBytes) return std::nullopt;
  std::optional<URLParts> url = URLParts::parse(*feed);
  if (!url || url->absolute != *feed) return std::nullopt;
  if (url->user || url->password || url->query || url->fragment) return std::nullopt;
  if (!UpdateConfiguration::isValidPath(url->path)) return std::nullopt;
  // The parser reports the scheme in lower case; the text comparison above already refused
  // any other spelling.
  if (url->scheme == "https") {
    if (!url->host || !UpdateConfiguration::isValidHost(*url->host) || url->port) return std::nullopt;
    return url;
  }
  if (url->scheme == "http" && isLoopback(*url)) return url;
  return std::nullopt;
}

bool isLoopback(const URLParts& url) {
  // The host is compared as text, so "localhost" does not count.
  if (url.scheme != "http" || url.host != "127.0.0.1" || !url.port) return false;
  int port = 0;
  const std::string& text = *url.port;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  // The whole text must be a number: "8080x" stops at the x and is refused, and a value too large
  // for int sets error.
  if (error != std::errc{} || end != text.data() + text.size()) return false;
  return port >= 1024 && port <= 65535;
}

}  // namespace quayfresh::InstallerFeed
