/*
 * Builds the manifest request from a fixed header table and collects a response body under a size
 * limit. The session configuration reads the same table, so a change here reaches both.
 */
#include "Quayfresh/Transport/UpdateTransport.hpp"

namespace quayfresh {

namespace UpdateRequestFactory {

const std::array<std::pair<std::string_view, std::string_view>, 3>& headers() {
  static const std::array<std::pair<std::string_view, std::string_view>, 3> table{{
      {"User-Agent", userAgent},
      {"Accept", "text/plain"},
      // Always English: the caller's language only selects the release note.
      {"Accept-Language", "en"},
  }};
  return table;
}

UpdateRequest request(std::string_view url) {
  UpdateRequest request;
  request.url = std::string(url);
  for (const auto& [name, value] : headers()) request.headers.emplace_back(name, value);
  request.cachePolicy = CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
  request.timeoutSeconds = 15;
  request.handlesCookies = false;
  return request;
}

}  // namespace UpdateRequestFactory

bool BodyLimiter::append(std::span<const std::uint8_t> bytes) {
  if (exceeded) return false;
  // A crossing chunk is not kept in part: with 65000 bytes held, 536 more are taken, but 537 drop
  // everything.
  if (static_cast<std::int64_t>(data.size()) + static_cast<std::int64_t>(bytes.size()) <= maximum) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return true;
  }
  exceeded = true;
  data.clear();
  // clear alone keeps the capacity; this asks for the memory back.
  data.shrink_to_fit();
  return false;
}

}  // namespace quayfresh
