#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Quayfresh/Transport/UpdateTransport.hpp"

namespace quayfresh {

// Where a transport may be pointed for testing, in place of the platform's network path.
// Verification is never relaxed: `caFile` names the only trusted roots, and `connectAddress`
// sends the connection for the pinned host to another address and port while the TLS name
// stays the pinned host.
struct TransportOverrides {
  std::optional<std::string> caFile;
  std::optional<std::string> connectAddress;  // e.g. "127.0.0.1"
  int connectPort = 0;
  std::optional<double> requestTimeoutSeconds;
  std::optional<double> resourceTimeoutSeconds;
};

enum class TLSProtocolVersion { tls12, tls13 };

// The settings of the ephemeral session each fetch runs on. Nothing of one fetch survives into
// the next: no cookies, no cache, no stored credentials, no reused connection.
struct SessionConfiguration {
  std::vector<std::pair<std::string, std::string>> additionalHeaders;  // the request header table
  bool setsCookies = false;     // no cookies are set on requests
  bool acceptsCookies = false;  // accept policy "never", no cookie storage
  bool usesURLCache = false;
  bool storesCredentials = false;
  CachePolicy requestCachePolicy = CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
  double requestTimeoutSeconds = 0;   // without progress, and to connect
  double resourceTimeoutSeconds = 0;  // the whole fetch
  bool waitsForConnectivity = false;  // fails at once when offline
  TLSProtocolVersion minimumTLSVersion = TLSProtocolVersion::tls12;
  bool operator==(const SessionConfiguration&) const = default;
};

// The one HTTPS transport: runs one request with libcurl on a worker thread of its own, lets
// only the pinned host through (https, no port, user, password, query or fragment), follows no
// redirect (a 3xx answer is handed back as it is), requires TLS 1.2 or later with peer and host
// verification, caps the body at 65536 bytes on the announced length and on every chunk, keeps
// no cookies and no cache, and reports exactly once. Serves one fetch.
class URLSessionTransport final : public UpdateTransport, public std::enable_shared_from_this<URLSessionTransport> {
 public:
  using Overrides = TransportOverrides;

  static constexpr double requestTimeoutSeconds = 15;   // without progress, and to connect
  static constexpr double resourceTimeoutSeconds = 30;  // the whole fetch

  // `pinnedHost` is lower-cased.
  static std::shared_ptr<URLSessionTransport> make(std::string_view pinnedHost, Overrides overrides = {});

  // A new configuration for the session of one fetch.
  static SessionConfiguration configuration();

  const std::string& pinnedHost() const { return pinnedHost_; }

  // True exactly for an https URL on the pinned host with no port, user, password, query or
  // fragment.
  bool allows(const std::optional<std::string>& url) const;

  // A refused URL completes at once on the caller's thread with TransportProblem::refused and
  // makes no network contact; otherwise the completion runs on the transport's worker thread.
  void fetch(const UpdateRequest& request, std::function<void(FetchResult)> completion) override;

 private:
  struct Passkey {};

 public:
  URLSessionTransport(Passkey, std::string pinnedHost, Overrides overrides);

 private:
  static std::size_t onHeader(char* buffer, std::size_t size, std::size_t count, void* self);
  static std::size_t onData(char* buffer, std::size_t size, std::size_t count, void* self);
  void run(const UpdateRequest& request);

  const std::string pinnedHost_;
  const Overrides overrides_;
  std::mutex lock_;  // guards limiter_, response_, completion_
  BodyLimiter limiter_;
  std::optional<HTTPResponse> response_;
  std::function<void(FetchResult)> completion_;
  void* handle_ = nullptr;  // the curl handle while a fetch runs (worker thread only)
};

}  // namespace quayfresh
