// The transport against a real TLS server on 127.0.0.1 with a certificate made for the test.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include "Quayfresh/Support/OutcomePrinter.hpp"
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>

#include "Quayfresh/Support/TestSigner.hpp"
#include "Quayfresh/Support/TlsTestServer.hpp"
#include "Quayfresh/Transport/URLSessionTransport.hpp"
#include "Quayfresh/Transport/UpdateService.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh {
namespace {

using testing::TestCertificates;
using testing::TestSigner;
using testing::TlsTestServer;

constexpr const char* pinnedHost = "updates.example.test";
constexpr const char* manifestURL = "https://updates.example.test/m/manifest.txt";

std::string body(std::int64_t build, const std::string& product = "Pelmora", const std::string& padding = "") {
  std::string text = R"({"build":)" + std::to_string(build) +
                     R"(,"download":"https://UPDATES.example.test/files/P.zip","minimumSystemVersion":"14.0",)" +
                     R"("notes":{"en":"New)" + padding + R"("},"product":")" + product + R"(","version":"2.0"})";
  return text;
}

class TransportTest : public ::testing::Test {
 protected:
  UpdateContext context() const { return UpdateContext{100, Version3{14, 2, 0}, pinnedHost, signer.publicKey(), "Pelmora"}; }

  TransportOverrides overrides(int port) const {
    TransportOverrides o;
    o.caFile = certificates.caFile().string();
    o.connectAddress = "127.0.0.1";
    o.connectPort = port;
    return o;
  }

  UpdateOutcome check(int port, TransportOverrides o) const {
    UpdateService service{URLSessionTransport::make(pinnedHost, std::move(o)), context(), manifestURL};
    auto promise = std::make_shared<std::promise<UpdateOutcome>>();
    std::future<UpdateOutcome> answer = promise->get_future();
    service.check([promise](UpdateOutcome outcome) { promise->set_value(std::move(outcome)); });
    if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer from the transport on port " << port;
      return UpdateOutcome::upToDate();
    }
    return answer.get();
  }
  UpdateOutcome check(const TlsTestServer& server) const { return check(server.port(), overrides(server.port())); }

  TestSigner signer;
  TestCertificates certificates{pinnedHost};
};

TEST_F(TransportTest, SignedManifestOverHttpsIsJudgedAndThePinnedDownloadRebuilt) {
  TlsTestServer server(certificates, [&](const std::string&) { return TlsTestServer::ok(signer.manifest(body(101))); });
  const UpdateOutcome outcome = check(server);
  ASSERT_NE(outcome.manifest(), nullptr) << outcome.caseName();
  EXPECT_EQ(outcome.caseName(), "available");
  EXPECT_EQ(outcome.manifest()->download, "https://updates.example.test/files/P.zip");

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& head = requests[0];
  EXPECT_EQ(head.rfind("GET /m/manifest.txt HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("User-Agent: Pelmora-UpdateCheck/1\r\n"), std::string::npos);
  EXPECT_NE(head.find("Accept: text/plain\r\n"), std::string::npos);
  EXPECT_NE(head.find("Accept-Language: en\r\n"), std::string::npos);
  EXPECT_NE(head.find("Host: updates.example.test\r\n"), std::string::npos);
  // The session's header table and the request's own are sent once, not twice.
  for (const char* name : {"\r\nUser-Agent:", "\r\nAccept:", "\r\nAccept-Language:"}) {
    SCOPED_TRACE(name);
    const std::size_t first = head.find(name);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(head.find(name, first + 1), std::string::npos) << head;
  }
}

TEST_F(TransportTest, ManifestsRefusedOnTheWire) {
  TestSigner other;
  std::string changed = signer.manifest(body(101));
  changed[changed.rfind("2.0")] = '3';
  const struct {
    const char* name;
    std::string file;
    UpdateOutcome outcome;
  } cases[] = {
      {"forged signature", vidoduro::base64::encode(vidoduro::Bytes(64, 1)) + "\n" + body(101),
       UpdateOutcome::invalid(UpdateFailure::signature)},
      {"signed by another key", other.manifest(body(101)), UpdateOutcome::invalid(UpdateFailure::signature)},
      {"changed after signing", changed, UpdateOutcome::invalid(UpdateFailure::signature)},
      {"another product", signer.manifest(body(101, "Vistrel")), UpdateOutcome::invalid(UpdateFailure::product)},
      {"build not newer", signer.manifest(body(100)), UpdateOutcome::upToDate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsTestServer server(certificates, [&](const std::string&) { return TlsTestServer::ok(c.file); });
    EXPECT_EQ(check(server), c.outcome);
  }
}

TEST_F(TransportTest, StatusOtherThan200IsNeverJudgedAndRedirectsAreNotFollowed) {
  const struct {
    TlsTestServer::Answer answer;
    UpdateFailure failure;
  } cases[] = {
      {TlsTestServer::status(301, "Moved Permanently", "Location: https://updates.example.test/elsewhere\r\n",
                             signer.manifest(body(101))),
       UpdateFailure::redirect},
      {TlsTestServer::status(307, "Temporary Redirect", "Location: /elsewhere\r\n"), UpdateFailure::redirect},
      {TlsTestServer::status(204, "No Content"), UpdateFailure::http},
      {TlsTestServer::status(404, "Not Found", "", signer.manifest(body(101))), UpdateFailure::http},
      {TlsTestServer::Answer{"HELLO THERE\r\n\r\n"}, UpdateFailure::http},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer.raw.substr(0, 20));
    TlsTestServer server(certificates, [&](const std::string&) { return c.answer; });
    EXPECT_EQ(check(server), UpdateOutcome::invalid(c.failure));
    for (const std::string& request : server.requests()) {
      EXPECT_EQ(request.find("/elsewhere"), std::string::npos);
    }
    EXPECT_LE(server.requests().size(), 1u);
  }
}

TEST_F(TransportTest, BodiesOverTheLimitAreCutOffWithOrWithoutAnnouncedLength) {
  const std::string tooLong(70000, 'x');
  // A valid manifest of exactly 65536 bytes.
  const std::string probe = signer.manifest(body(101));
  const std::string exact = signer.manifest(body(101, "Pelmora", std::string(65536 - probe.size(), 'p')));
  ASSERT_EQ(exact.size(), 65536u);
  const struct {
    const char* name;
    TlsTestServer::Answer answer;
    std::string_view outcome;
  } cases[] = {
      {"announced 70000", TlsTestServer::ok(tooLong, true), "invalid"},
      {"unannounced 70000", TlsTestServer::ok(tooLong, false), "invalid"},
      {"announced exactly 65536", TlsTestServer::ok(exact, true), "available"},
      {"unannounced exactly 65536", TlsTestServer::ok(exact, false), "available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TlsTestServer server(certificates, [&](const std::string&) { return c.answer; });
    const UpdateOutcome outcome = check(server);
    EXPECT_EQ(outcome.caseName(), c.outcome);
    if (c.outcome == "invalid") {
      EXPECT_EQ(outcome, UpdateOutcome::invalid(UpdateFailure::tooLarge));
    }
  }
}

TEST_F(TransportTest, CertificateAndProtocolFailuresAreTls) {
  TestCertificates otherAuthority(pinnedHost);
  TestCertificates otherName("other.example.test");
  {
    SCOPED_TRACE("certificate from an authority the client does not trust");
    TlsTestServer server(otherAuthority, [&](const std::string&) { return TlsTestServer::ok("x"); });
    EXPECT_EQ(check(server), UpdateOutcome::invalid(UpdateFailure::tls));
    EXPECT_TRUE(server.requests().empty());
  }
  {
    SCOPED_TRACE("certificate for another host name");
    TlsTestServer server(otherName, [&](const std::string&) { return TlsTestServer::ok("x"); });
    TransportOverrides o = overrides(server.port());
    o.caFile = otherName.caFile().string();
    EXPECT_EQ(check(server.port(), o), UpdateOutcome::invalid(UpdateFailure::tls));
    EXPECT_TRUE(server.requests().empty());
  }
  {
    SCOPED_TRACE("server offering only TLS 1.1");
    TlsTestServer server(certificates, [&](const std::string&) { return TlsTestServer::ok("x"); },
                         testing::TlsServerOptions{TLS1_1_VERSION});
    EXPECT_EQ(check(server), UpdateOutcome::invalid(UpdateFailure::tls));
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(TransportTest, SilentServerTimesOut) {
  TlsTestServer server(certificates, [](const std::string&) { return TlsTestServer::Answer{"", true}; });
  TransportOverrides o = overrides(server.port());
  o.requestTimeoutSeconds = 1;
  o.resourceTimeoutSeconds = 3;
  EXPECT_EQ(check(server.port(), o), UpdateOutcome::offline(UpdateFailure::timeout));
}

TEST_F(TransportTest, ClosedPortIsUnreachable) {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  const int port = ntohs(address.sin_port);
  ::close(probe);
  EXPECT_EQ(check(port, overrides(port)), UpdateOutcome::offline(UpdateFailure::unreachable));
}

TEST_F(TransportTest, UnresolvableHostNameIsDns) {
  // Names under .invalid never resolve.
  constexpr const char* unresolvable = "updates.example.invalid";
  UpdateContext unresolvableContext = context();
  unresolvableContext.allowedHost = unresolvable;
  TransportOverrides o;
  o.caFile = certificates.caFile().string();
  o.requestTimeoutSeconds = 5;  // a resolver that never answers must not hold the suite up
  o.resourceTimeoutSeconds = 8;
  UpdateService service{URLSessionTransport::make(unresolvable, o), unresolvableContext,
                        "https://updates.example.invalid/m/manifest.txt"};
  auto promise = std::make_shared<std::promise<UpdateOutcome>>();
  std::future<UpdateOutcome> answer = promise->get_future();
  service.check([promise](UpdateOutcome outcome) { promise->set_value(std::move(outcome)); });
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  const UpdateOutcome outcome = answer.get();
  // The lookup goes to this machine's resolver; one that swallows the query says nothing here.
  if (outcome == UpdateOutcome::offline(UpdateFailure::timeout)) GTEST_SKIP() << "the resolver did not answer";
  EXPECT_EQ(outcome, UpdateOutcome::offline(UpdateFailure::dns));
}

TEST_F(TransportTest, CookiesAreNeitherKeptNorSentBack) {
  TlsTestServer server(certificates, [&](const std::string&) {
    return TlsTestServer::ok(signer.manifest(body(101)), true, "Set-Cookie: session=abc; Path=/\r\n");
  });
  UpdateService service{URLSessionTransport::make(pinnedHost, overrides(server.port())), context(), manifestURL};
  EXPECT_EQ(check(server).caseName(), "available");
  EXPECT_EQ(check(server).caseName(), "available");
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests) {
    EXPECT_EQ(request.find("Cookie:"), std::string::npos) << request;
    EXPECT_NE(request.find("Cache-Control: no-cache\r\n"), std::string::npos) << request;
  }
}

}  // namespace
}  // namespace quayfresh
