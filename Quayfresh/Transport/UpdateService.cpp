/*
 * Fetches the update manifest and reduces whatever happens to one UpdateOutcome. check builds the
 * request and passes it to the transport, whose result goes through outcome: errors go on to
 * failure, and a 200 body goes to UpdateDecision. The two judging functions are static and depend
 * on their arguments, not on the service.
 */
#include "Quayfresh/Transport/UpdateService.hpp"

#include "Quayfresh/Manifest/UpdateDecision.hpp"

namespace quayfresh {

void UpdateService::check(std::function<void(UpdateOutcome)> completion) const {
  const UpdateRequest request = UpdateRequestFactory::request(url);
  // The callback holds its own copy of the context, because the service may be gone when the
  // result arrives.
  transport->fetch(request, [context = context, completion = std::move(completion)](FetchResult result) {
    completion(outcome(result, context));
  });
}

UpdateOutcome UpdateService::outcome(const FetchResult& result, const UpdateContext& context) {
  if (const auto* error = std::get_if<FetchError>(&result)) return failure(*error);
  const auto& fetched = std::get<FetchedBody>(result);
  const long status = fetched.response.statusCode;
  // Tested apart from other statuses because the transport hands redirects back unfollowed.
  if (status >= 300 && status <= 399) return UpdateOutcome::invalid(UpdateFailure::redirect);
  if (status == 200) {
    // Repeats the size limit for transports that do not enforce it: 65536 bytes pass, 65537 do
    // not.
    if (static_cast<std::int64_t>(fetched.body.size()) > BodyLimiter::defaultMaximum) {
      return UpdateOutcome::invalid(UpdateFailure::tooLarge);
    }
    return UpdateDecision::decide(fetched.body, context);
  }
  return UpdateOutcome::invalid(UpdateFailure::http);
}

// Offline outcomes stand for a network that could not be reached, broke off or was too slow; the
// rest are invalid.
UpdateOutcome UpdateService::failure(const FetchError& error) {
  if (const auto* problem = std::get_if<TransportProblem>(&error.value)) {
    switch (*problem) {
      case TransportProblem::tooLarge: return UpdateOutcome::invalid(UpdateFailure::tooLarge);
      case TransportProblem::refused: return UpdateOutcome::invalid(UpdateFailure::host);
      case TransportProblem::notHTTP: return UpdateOutcome::invalid(UpdateFailure::http);
    }
  }
  if (const auto* loading = std::get_if<URLLoadingError>(&error.value)) {
    switch (loading->code) {
      case URLLoadingCode::cannotFindHost:
      case URLLoadingCode::dnsLookupFailed: return UpdateOutcome::offline(UpdateFailure::dns);
      case URLLoadingCode::notConnectedToInternet:
      case URLLoadingCode::cannotConnectToHost:
      case URLLoadingCode::networkConnectionLost:
      case URLLoadingCode::internationalRoamingOff:
      case URLLoadingCode::dataNotAllowed: return UpdateOutcome::offline(UpdateFailure::unreachable);
      case URLLoadingCode::timedOut: return UpdateOutcome::offline(UpdateFailure::timeout);
      case URLLoadingCode::secureConnectionFailed:
      case URLLoadingCode::serverCertificateUntrusted:
      case URLLoadingCode::serverCertificateHasBadDate:
      case URLLoadingCode::serverCertificateHasUnknownRoot:
      case URLLoadingCode::serverCertificateNotYetValid:
      case URLLoadingCode::clientCertificateRejected:
      case URLLoadingCode::clientCertificateRequired:
      case URLLoadingCode::appTransportSecurityRequiresSecureConnection:
        return UpdateOutcome::invalid(UpdateFailure::tls);
      case URLLoadingCode::httpTooManyRedirects:
      case URLLoadingCode::redirectToNonExistentLocation: return UpdateOutcome::invalid(UpdateFailure::redirect);
      case URLLoadingCode::dataLengthExceedsMaximum: return UpdateOutcome::invalid(UpdateFailure::tooLarge);
      // Takes in codes such as badServerResponse, badURL and cancelled.
      default: return UpdateOutcome::invalid(UpdateFailure::http);
    }
  }
  // Reached by FetchError::Other, whose description is dropped here.
  return UpdateOutcome::invalid(UpdateFailure::http);
}

}  // namespace quayfresh
