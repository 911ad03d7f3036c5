/*
 * Turns the error that ended an update cycle into one fixed JSON text. The framework's own codes
 * are tried first; what they leave open is followed down the underlying-error chain to a URL
 * loading error, whose code picks the reply.
 */
#include "Quayfresh/Installer/InstallerReplies.hpp"

#include "Quayfresh/Transport/URLLoadingError.hpp"

namespace quayfresh {

std::string_view InstallerReplies::reply(const std::optional<FrameworkError>& error) {
  if (!error) return completed;
  if (error->domain == UpdateFramework::errorDomain) {
    switch (static_cast<UpdateFramework::ErrorCode>(error->code)) {
      case UpdateFramework::ErrorCode::noUpdate: return noUpdate;
      case UpdateFramework::ErrorCode::installationCancelled: return cancelled;
      case UpdateFramework::ErrorCode::authorizationDenied:
      case UpdateFramework::ErrorCode::notPermitted:
      case UpdateFramework::ErrorCode::writeNotPermitted: return permission;
      // Other framework codes may wrap a network error, so the chain is still searched.
      default: break;
    }
  }
  const FrameworkError* current = &*error;
  for (int looked = 1; current->domain != urlLoadingErrorDomain; ++looked) {
    // looked counts the errors examined, the outermost being 1, so the walk gives up when the
    // eighth is not a URL loading error either.
    if (looked == maxChainLength) return installer;
    current = current->underlying();
    if (current == nullptr) return installer;
  }
  switch (static_cast<URLLoadingCode>(current->code)) {
    case URLLoadingCode::cannotFindHost:
    case URLLoadingCode::dnsLookupFailed: return offlineDNS;
    case URLLoadingCode::timedOut: return offlineTimeout;
    case URLLoadingCode::cancelled: return cancelled;
    default: return offlineUnreachable;
  }
}

}  // namespace quayfresh
