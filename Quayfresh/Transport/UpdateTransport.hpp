#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "Quayfresh/Transport/URLLoadingError.hpp"
#include "VidoDuro/Support/Bytes.hpp"

namespace quayfresh {

// How a request treats cached answers.
enum class CachePolicy { useProtocolPolicy, reloadIgnoringLocalAndRemoteCacheData };

// One GET request for the manifest.
struct UpdateRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  CachePolicy cachePolicy = CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
  double timeoutSeconds = 15;
  bool handlesCookies = false;
  bool operator==(const UpdateRequest&) const = default;
};

// The HTTP answer's head.
struct HTTPResponse {
  long statusCode = 0;
  std::int64_t expectedContentLength = -1;  // -1 when not announced
  bool operator==(const HTTPResponse&) const = default;
};

// Why a transport refused or gave up on a fetch by its own rules.
enum class TransportProblem {
  tooLarge,  // the body or its announced length exceeds the limit
  refused,   // the request URL is not allowed
  notHTTP,   // the answer is not an HTTP response
};

// An error a fetch ends with: the transport's own problem, a URL-loading error, or anything else.
struct FetchError {
  struct Other {
    std::string description;
    bool operator==(const Other&) const = default;
  };
  std::variant<TransportProblem, URLLoadingError, Other> value;
  bool operator==(const FetchError&) const = default;
};

// The body and the head of an HTTP answer.
struct FetchedBody {
  vidoduro::Bytes body;
  HTTPResponse response;
  bool operator==(const FetchedBody&) const = default;
};

using FetchResult = std::variant<FetchedBody, FetchError>;

// Fetches one request. The completion is called exactly once, on a thread of the transport's
// choosing (or on the caller's thread for a request it refuses at once), unless the transport
// is destroyed before its work ends.
class UpdateTransport {
 public:
  virtual ~UpdateTransport() = default;
  virtual void fetch(const UpdateRequest& request, std::function<void(FetchResult)> completion) = 0;
};

// Builds the manifest request.
namespace UpdateRequestFactory {

inline constexpr std::string_view userAgent = "Pelmora-UpdateCheck/1";

// The header table every manifest request carries.
const std::array<std::pair<std::string_view, std::string_view>, 3>& headers();

// GET, ignoring local and remote cached data, 15 seconds, no cookies, the header table.
UpdateRequest request(std::string_view url);

}  // namespace UpdateRequestFactory

// Collects a body up to `maximum` bytes. Once exceeded it stays exceeded and holds no data.
struct BodyLimiter {
  static constexpr std::int64_t defaultMaximum = 65536;

  std::int64_t maximum = defaultMaximum;
  vidoduro::Bytes data;
  bool exceeded = false;

  // True when the bytes were taken; false (and the data dropped) once the limit is crossed.
  bool append(std::span<const std::uint8_t> bytes);
};

}  // namespace quayfresh
