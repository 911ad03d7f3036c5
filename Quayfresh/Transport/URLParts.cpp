/*
 * Splits URL text into its components with libcurl's URL parser, the library that also makes the
 * transfers. URLParts::parse loads the text into a curl URL handle and reads each component back
 * through part.
 */
#include "Quayfresh/Transport/URLParts.hpp"

#include <curl/curl.h>

#include <memory>

namespace quayfresh {

namespace {

// curl allocates the text it returns, so it is copied and then freed with curl_free. A component
// the URL lacks becomes nullopt.
std::optional<std::string> part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

}  // namespace

std::optional<URLParts> URLParts::parse(std::string_view text) {
  // curl reads a C string and would judge only the text before an embedded NUL.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
  if (!url) return std::nullopt;
  const std::string copy(text);
  // The flag admits schemes curl cannot transfer, leaving that verdict to the caller.
  if (curl_url_set(url.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  URLParts parts;
  std::optional<std::string> absolute = part(url.get(), CURLUPART_URL);
  std::optional<std::string> scheme = part(url.get(), CURLUPART_SCHEME);
  if (!absolute || !scheme) return std::nullopt;
  parts.absolute = std::move(*absolute);
  parts.scheme = std::move(*scheme);
  parts.host = part(url.get(), CURLUPART_HOST);
  parts.port = part(url.get(), CURLUPART_PORT);
  parts.user = part(url.get(), CURLUPART_USER);
  parts.password = part(url.get(), CURLUPART_PASSWORD);
  parts.query = part(url.get(), CURLUPART_QUERY);
  parts.fragment = part(url.get(), CURLUPART_FRAGMENT);
  parts.path = part(url.get(), CURLUPART_PATH).value_or("");
  return parts;
}

}  // namespace quayfresh
