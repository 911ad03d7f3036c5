#pragma once

#include <cstdint>
#include <string_view>

namespace quayfresh {

// The error vocabulary of URL loading: the codes a fetch can end with, whatever HTTP client
// runs it. The numbers are the platform's own, so that errors passed on by the
// software-update framework read the same.
enum class URLLoadingCode : std::int64_t {
  unknown = -1,
  cancelled = -999,
  badURL = -1000,
  timedOut = -1001,
  unsupportedURL = -1002,
  cannotFindHost = -1003,
  cannotConnectToHost = -1004,
  networkConnectionLost = -1005,
  dnsLookupFailed = -1006,
  httpTooManyRedirects = -1007,
  notConnectedToInternet = -1009,
  redirectToNonExistentLocation = -1010,
  badServerResponse = -1011,
  internationalRoamingOff = -1018,
  dataNotAllowed = -1020,
  appTransportSecurityRequiresSecureConnection = -1022,
  dataLengthExceedsMaximum = -1103,
  secureConnectionFailed = -1200,
  serverCertificateHasBadDate = -1201,
  serverCertificateUntrusted = -1202,
  serverCertificateHasUnknownRoot = -1203,
  serverCertificateNotYetValid = -1204,
  clientCertificateRejected = -1205,
  clientCertificateRequired = -1206,
};

inline constexpr std::string_view urlLoadingErrorDomain = "URLLoadingErrorDomain";

struct URLLoadingError {
  URLLoadingCode code = URLLoadingCode::unknown;
  bool operator==(const URLLoadingError&) const = default;
};

}  // namespace quayfresh
