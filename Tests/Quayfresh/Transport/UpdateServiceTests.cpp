#include "Quayfresh/Transport/UpdateService.hpp"

#include <gtest/gtest.h>

#include "Quayfresh/Support/OutcomePrinter.hpp"

#include "Quayfresh/Transport/URLSessionTransport.hpp"

namespace quayfresh {
namespace {

UpdateContext anyContext() { return UpdateContext{1, Version3{14, 0, 0}, "updates.example.test", vidoduro::Bytes(32), "Pelmora"}; }

TEST(BodyLimiter, TakesUpToTheMaximumAndThenNothing) {
  BodyLimiter limiter;
  limiter.maximum = 10;
  EXPECT_TRUE(limiter.append(vidoduro::Bytes(6, 1)));
  EXPECT_TRUE(limiter.append(vidoduro::Bytes(4, 2)));
  EXPECT_EQ(limiter.data.size(), 10u);
  EXPECT_FALSE(limiter.append(vidoduro::Bytes(1, 3)));
  EXPECT_TRUE(limiter.exceeded);
  EXPECT_TRUE(limiter.data.empty());
  EXPECT_FALSE(limiter.append({}));  // exceeded stays exceeded
  EXPECT_EQ(BodyLimiter{}.maximum, 65536);
}

TEST(UpdateRequestFactory, BuildsAnUncachedCookielessGetWithTheHeaderTable) {
  const UpdateRequest request = UpdateRequestFactory::request("https://updates.example.test/m.txt");
  EXPECT_EQ(request.url, "https://updates.example.test/m.txt");
  EXPECT_EQ(request.cachePolicy, CachePolicy::reloadIgnoringLocalAndRemoteCacheData);
  EXPECT_EQ(request.timeoutSeconds, 15);
  EXPECT_FALSE(request.handlesCookies);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"User-Agent", "Pelmora-UpdateCheck/1"}, {"Accept", "text/plain"}, {"Accept-Language", "en"}};
  EXPECT_EQ(request.headers, expected);
}

TEST(URLSessionTransportConfiguration, EphemeralSessionWithTheHeaderTableAndItsTimeouts) {
  const SessionConfiguration configuration = URLSessionTransport::configuration();
  const std::vector<std::pair<std::string, std::string>> headers{
      {"User-Agent", "Pelmora-UpdateCheck/1"}, {"Accept", "text/plain"}, {"Accept-Language", "en"}};
  EXPECT_EQ(configuration.additionalHeaders, headers);
  EXPECT_FALSE(configuration.setsCookies);
  EXPECT_FALSE(configuration.acceptsCookies);
  EXPECT_FALSE(configuration.usesURLCache);
  EXPECT_FALSE(configuration.storesCredentials);
  EXPECT_EQ(configuration.requestCachePolicy, CachePolicy::reloadIgnoringLocalAndRemoteCacheData);
  EXPECT_EQ(configuration.requestTimeoutSeconds, 15);
  EXPECT_EQ(configuration.resourceTimeoutSeconds, 30);
  EXPECT_FALSE(configuration.waitsForConnectivity);
  EXPECT_EQ(configuration.minimumTLSVersion, TLSProtocolVersion::tls12);
  EXPECT_EQ(URLSessionTransport::configuration(), configuration);  // a new, equal one each time
}

TEST(URLSessionTransportAllows, OnlyPlainHttpsURLsOnThePinnedHost) {
  const auto transport = URLSessionTransport::make("Updates.Example.TEST");
  const struct {
    std::optional<std::string> url;
    bool allowed;
  } cases[] = {
      {"https://updates.example.test/m.txt", true},
      {"HTTPS://UPDATES.EXAMPLE.TEST/m.txt", true},
      {std::nullopt, false},
      {"", false},
      {"not a url", false},
      {"http://updates.example.test/m.txt", false},
      {"ftp://updates.example.test/m.txt", false},
      {"https://other.example.test/m.txt", false},
      {"https://updates.example.test.other.test/m.txt", false},
      {"https://updates.example.test:443/m.txt", false},
      {"https://updates.example.test:8443/m.txt", false},
      {"https://me@updates.example.test/m.txt", false},
      {"https://me:secret@updates.example.test/m.txt", false},
      {"https://updates.example.test/m.txt?x=1", false},
      {"https://updates.example.test/m.txt#part", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.value_or("<none>"));
    EXPECT_EQ(transport->allows(c.url), c.allowed);
  }
}

TEST(URLSessionTransportFetch, RefusedURLCompletesAtOnceWithoutNetwork) {
  const auto transport = URLSessionTransport::make("updates.example.test");
  for (const char* url : {"https://elsewhere.example.test/m.txt", "http://updates.example.test/m.txt",
                          "https://updates.example.test:444/m.txt", "https://updates.example.test/m.txt?q"}) {
    SCOPED_TRACE(url);
    std::optional<FetchResult> result;
    transport->fetch(UpdateRequestFactory::request(url), [&](FetchResult r) { result = std::move(r); });
    ASSERT_TRUE(result.has_value());  // on this thread, before fetch returned
    EXPECT_EQ(UpdateService::outcome(*result, anyContext()), UpdateOutcome::invalid(UpdateFailure::host));
  }
}

TEST(UpdateServiceOutcome, StatusCodesAndSizes) {
  const struct {
    long status;
    std::size_t bodyBytes;
    UpdateOutcome outcome;
  } cases[] = {
      {301, 0, UpdateOutcome::invalid(UpdateFailure::redirect)},
      {302, 10, UpdateOutcome::invalid(UpdateFailure::redirect)},
      {399, 0, UpdateOutcome::invalid(UpdateFailure::redirect)},
      {204, 0, UpdateOutcome::invalid(UpdateFailure::http)},
      {404, 0, UpdateOutcome::invalid(UpdateFailure::http)},
      {500, 0, UpdateOutcome::invalid(UpdateFailure::http)},
      {200, 65537, UpdateOutcome::invalid(UpdateFailure::tooLarge)},
      {200, 65536, UpdateOutcome::invalid(UpdateFailure::format)},  // judged: no line feed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const FetchResult result = FetchedBody{vidoduro::Bytes(c.bodyBytes, 'a'), HTTPResponse{c.status, -1}};
    EXPECT_EQ(UpdateService::outcome(result, anyContext()), c.outcome);
  }
}

TEST(UpdateServiceFailure, MapsEveryErrorRow) {
  using C = URLLoadingCode;
  const struct {
    FetchError error;
    UpdateOutcome outcome;
  } cases[] = {
      {{TransportProblem::tooLarge}, UpdateOutcome::invalid(UpdateFailure::tooLarge)},
      {{TransportProblem::refused}, UpdateOutcome::invalid(UpdateFailure::host)},
      {{TransportProblem::notHTTP}, UpdateOutcome::invalid(UpdateFailure::http)},
      {{URLLoadingError{C::cannotFindHost}}, UpdateOutcome::offline(UpdateFailure::dns)},
      {{URLLoadingError{C::dnsLookupFailed}}, UpdateOutcome::offline(UpdateFailure::dns)},
      {{URLLoadingError{C::notConnectedToInternet}}, UpdateOutcome::offline(UpdateFailure::unreachable)},
      {{URLLoadingError{C::cannotConnectToHost}}, UpdateOutcome::offline(UpdateFailure::unreachable)},
      {{URLLoadingError{C::networkConnectionLost}}, UpdateOutcome::offline(UpdateFailure::unreachable)},
      {{URLLoadingError{C::internationalRoamingOff}}, UpdateOutcome::offline(UpdateFailure::unreachable)},
      {{URLLoadingError{C::dataNotAllowed}}, UpdateOutcome::offline(UpdateFailure::unreachable)},
      {{URLLoadingError{C::timedOut}}, UpdateOutcome::offline(UpdateFailure::timeout)},
      {{URLLoadingError{C::secureConnectionFailed}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::serverCertificateUntrusted}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::serverCertificateHasBadDate}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::serverCertificateHasUnknownRoot}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::serverCertificateNotYetValid}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::clientCertificateRejected}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::clientCertificateRequired}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::appTransportSecurityRequiresSecureConnection}}, UpdateOutcome::invalid(UpdateFailure::tls)},
      {{URLLoadingError{C::httpTooManyRedirects}}, UpdateOutcome::invalid(UpdateFailure::redirect)},
      {{URLLoadingError{C::redirectToNonExistentLocation}}, UpdateOutcome::invalid(UpdateFailure::redirect)},
      {{URLLoadingError{C::dataLengthExceedsMaximum}}, UpdateOutcome::invalid(UpdateFailure::tooLarge)},
      {{URLLoadingError{C::cancelled}}, UpdateOutcome::invalid(UpdateFailure::http)},
      {{URLLoadingError{C::badServerResponse}}, UpdateOutcome::invalid(UpdateFailure::http)},
      {{FetchError::Other{"anything"}}, UpdateOutcome::invalid(UpdateFailure::http)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(UpdateService::failure(cases[i].error), cases[i].outcome);
  }
}

}  // namespace
}  // namespace quayfresh
