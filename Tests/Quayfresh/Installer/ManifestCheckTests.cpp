// The manifest check entry of QuayfreshMain and its JSON replies.
#include <gtest/gtest.h>

#include <cmath>

#include "Quayfresh/Installer/QuayfreshMainFixture.hpp"
#include "Quayfresh/Support/OutcomePrinter.hpp"
#include "Quayfresh/Support/TestSigner.hpp"
#include "Quayfresh/Support/TlsTestServer.hpp"
#include "Quayfresh/Transport/URLSessionTransport.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh {
namespace {

using testing::QuayfreshMainTest;
using vidoduro::json::Value;

// The reply when no usable host is configured. It has no "host" member, and its reason stays
// notConfigured even for a bad request, which makes the order of the two checks visible.
constexpr const char* noHostOwnBuild = R"({"outcome":"invalid","reason":"notConfigured","userAgent":"Pelmora-UpdateCheck\/1"})";

class ManifestCheckTest : public QuayfreshMainTest {
 protected:
  // Runs one check and drains the main queue until it answers.
  std::string checkNow(std::string_view request) {
    Texts replies;
    main->check(request, replies.block());
    // Even a request that is refused at once must answer through the queue, so a caller never sees
    // its callback run inside check().
    EXPECT_EQ(replies.size(), 0u) << "answered before the call returned";
    EXPECT_TRUE(queue->drainUntil([&] { return replies.size() == 1; }));
    // After a failed wait this gives an empty string, so the caller's comparison fails instead of
    // an access out of range.
    return replies.size() == 1 ? replies[0] : std::string();
  }
};

TEST_F(ManifestCheckTest, ConfigurationComesBeforeTheOwnBuild) {
  const std::string ownBuild =
      R"({"host":"updates.example.test","outcome":"invalid","reason":"ownBuild","userAgent":"Pelmora-UpdateCheck\/1"})";
  // None of these holds a usable integer build: 12.0 is a real number, true a boolean and "12" a
  // string. 18446744073709551615 is 2^64 - 1, above the signed 64-bit maximum of
  // 9223372036854775807. The others lack the key, hold null or are not a JSON object.
  const char* requests[] = {R"({"currentBuild":12.0})", R"({"currentBuild":true})", R"({"currentBuild":"12"})",
                            R"({"language":"de"})",      "not json",                 "[12]",
                            "",                          R"({"currentBuild":null})", R"({"currentBuild":18446744073709551615})"};
  for (const char* request : requests) {
    SCOPED_TRACE(request);
    // The loop changes info between calls on the same main object and ends by clearing it, so each
    // round starts from a full dictionary. The differing replies show that a check sees the
    // current configuration.
    info = testing::trustedInfo();
    EXPECT_EQ(checkNow(request), ownBuild);
    info->set("PelmoraUpdateHost", "localhost");
    EXPECT_EQ(checkNow(request), noHostOwnBuild);
    info.reset();
    EXPECT_EQ(checkNow(request), noHostOwnBuild);
  }
  // All these refusals come before any network work, so the transport was never asked.
  EXPECT_TRUE(fakeTransport->requests.empty());
}

TEST_F(ManifestCheckTest, UsableRequestFetchesTheConfiguredManifestWithAPinnedTransport) {
  // The body is 14 bytes long, in line with the response's second value, so only its text is left
  // to cause the "format" reason.
  fakeTransport->answer = FetchedBody{testing::bytes("not a manifest"), HTTPResponse{200, 14}};
  // A negative build is accepted: the request gets past the build check and leads to a fetch.
  EXPECT_EQ(checkNow(R"({"currentBuild":-4})"),
            R"({"host":"updates.example.test","outcome":"invalid","reason":"format","userAgent":"Pelmora-UpdateCheck\/1"})");
  ASSERT_EQ(transportHosts, std::vector<std::string>{"updates.example.test"});
  ASSERT_EQ(fakeTransport->requests.size(), 1u);
  EXPECT_EQ(fakeTransport->requests[0].url, "https://updates.example.test/m/manifest.txt");
  EXPECT_EQ(fakeTransport->requests[0].headers.size(), 3u);
  EXPECT_EQ(main->installer(), nullptr);  // the check never touches the software-update framework
}

TEST_F(ManifestCheckTest, FetchOutcomesBecomeReplies) {
  const std::string host = R"({"host":"updates.example.test",)";
  // Only a failure to reach the host becomes "offline". A redirect, an oversized body and a
  // manifest signed with another key are "invalid", though the oversized one arrives as a
  // FetchError like the lost connection.
  const struct {
    const char* name;
    FetchResult result;
    std::string reply;
  } cases[] = {
      {"manifest not signed by the built-in key",
       FetchedBody{testing::bytes(testing::TestSigner().manifest(R"({"product":"Pelmora"})")), HTTPResponse{200, -1}},
       host + R"("outcome":"invalid","reason":"signature","userAgent":"Pelmora-UpdateCheck\/1"})"},
      {"redirect", FetchedBody{{}, HTTPResponse{302, 0}},
       host + R"("outcome":"invalid","reason":"redirect","userAgent":"Pelmora-UpdateCheck\/1"})"},
      {"too large", FetchError{TransportProblem::tooLarge},
       host + R"("outcome":"invalid","reason":"tooLarge","userAgent":"Pelmora-UpdateCheck\/1"})"},
      {"offline", FetchError{URLLoadingError{URLLoadingCode::notConnectedToInternet}},
       host + R"("outcome":"offline","reason":"unreachable","userAgent":"Pelmora-UpdateCheck\/1"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakeTransport->answer = c.result;
    EXPECT_EQ(checkNow(R"({"currentBuild":12})"), c.reply);
  }
}

TEST_F(ManifestCheckTest, LateTransportAnswerIsPostedToTheMainQueue) {
  Texts replies;
  main->check(R"({"currentBuild":12})", replies.block());
  // With no answer set, the fake transport keeps the completion in pending, and this drain only
  // takes the request that far.
  queue->drain();
  ASSERT_TRUE(fakeTransport->pending);
  // join() waits until the completion has run on the other thread. Zero replies after it therefore
  // mean that the answer was queued, not delivered from that thread.
  std::thread([&] { fakeTransport->pending(FetchError{URLLoadingError{URLLoadingCode::timedOut}}); }).join();
  EXPECT_EQ(replies.size(), 0u);
  queue->drain();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_NE(replies[0].find(R"("outcome":"offline","reason":"timeout")"), std::string::npos);
}

TEST_F(ManifestCheckTest, RealTransportRefusesRedirectsAndForeignSignatures) {
  testing::TestCertificates certificates("updates.example.test");
  testing::TestSigner signer;
  int step = 0;
  testing::TlsTestServer server(certificates, [&](const std::string&) {
    // The first request gets the redirect and later ones a signed manifest, so the order of the
    // two checks below matters.
    return step++ == 0 ? testing::TlsTestServer::status(301, "Moved", "Location: https://updates.example.test/x\r\n")
                       : testing::TlsTestServer::ok(signer.manifest(R"({"product":"Pelmora"})"));
  });
  transport = nullptr;
  // The main object is built anew because it must use an environment whose transport factory makes
  // real connections. The outer lambda runs at once and only adapts that environment. The factory
  // inside refers to the certificates and the server by reference, so no check may start after
  // this test ends.
  main = QuayfreshMain::make([&] {
    QuayfreshMain::Environment e = environment();
    e.transport = [&](const std::string& host) -> std::shared_ptr<UpdateTransport> {
      TransportOverrides o;
      // The connection goes to the local test server while the host name stays the configured one,
      // so the certificate made for that name can be verified against the test's own authority.
      o.caFile = certificates.caFile().string();
      o.connectAddress = "127.0.0.1";
      o.connectPort = server.port();
      return URLSessionTransport::make(host, o);
    };
    return e;
  }());
  EXPECT_EQ(checkNow(R"({"currentBuild":12})"),
            R"({"host":"updates.example.test","outcome":"invalid","reason":"redirect","userAgent":"Pelmora-UpdateCheck\/1"})");
  EXPECT_EQ(checkNow(R"({"currentBuild":12})"),
            R"({"host":"updates.example.test","outcome":"invalid","reason":"signature","userAgent":"Pelmora-UpdateCheck\/1"})");
  // Two checks make two requests; following the redirect would have added another.
  EXPECT_EQ(server.requests().size(), 2u);
}

UpdateManifest sampleManifest() {
  return UpdateManifest{"Pelmora", "2.1", 210, Version3{14, 0, 0}, "https://updates.example.test/f/P.zip",
                        {{"de", "Neu"}, {"en", "New \"quoted\" \xc3\xa9"}}};
}

TEST(ManifestCheckReply, ShapesOfEveryOutcome) {
  const std::optional<std::string> host = "updates.example.test";
  // The notes are picked by the language argument, and version 14.0.0 is written as "14.0". The
  // accented letter stands in an ordinary literal between the raw ones, because raw strings do not
  // process \x escapes.
  EXPECT_EQ(QuayfreshMain::reply(UpdateOutcome::available(sampleManifest()), host, "en"),
            R"({"build":210,"download":"https:\/\/updates.example.test\/f\/P.zip","host":"updates.example.test",)"
            R"("minimumSystemVersion":"14.0","notes":"New \"quoted\" )"
            "\xc3\xa9"
            R"(","outcome":"available","userAgent":"Pelmora-UpdateCheck\/1","version":"2.1"})");
  EXPECT_EQ(QuayfreshMain::reply(UpdateOutcome::unsupported(sampleManifest()), host, "de"),
            R"({"build":210,"download":"https:\/\/updates.example.test\/f\/P.zip","host":"updates.example.test",)"
            R"("minimumSystemVersion":"14.0","notes":"Neu","outcome":"unsupported","userAgent":"Pelmora-UpdateCheck\/1","version":"2.1"})");
  EXPECT_EQ(QuayfreshMain::reply(UpdateOutcome::upToDate(), host, "en"),
            R"({"host":"updates.example.test","outcome":"upToDate","userAgent":"Pelmora-UpdateCheck\/1"})");
  // Without a host or a manifest, their members are left out of the reply instead of being set to
  // null.
  EXPECT_EQ(QuayfreshMain::reply(UpdateOutcome::offline(UpdateFailure::dns), std::nullopt, "en"),
            R"({"outcome":"offline","reason":"dns","userAgent":"Pelmora-UpdateCheck\/1"})");
  UpdateManifest noNotes = sampleManifest();
  noNotes.notes.clear();
  // Missing notes differ from a missing host: the member stays, with an empty string.
  EXPECT_NE(QuayfreshMain::reply(UpdateOutcome::available(noNotes), host, "fr").find(R"("notes":"")"), std::string::npos);
}

TEST(QuayfreshMainJson, CompactSortedEscapedAndRepaired) {
  // The keys are set as b, a and come out as a, b. This fixed order lets the tests compare whole
  // replies as text.
  EXPECT_EQ(QuayfreshMain::json(Value::object().set("b", "x/y").set("a", 1)), R"({"a":1,"b":"x\/y"})");
  // The byte 0xFF never occurs in UTF-8, so it is replaced by U+FFFD, the bytes EF BF BD. The
  // literals are split before "b" because b is a hex digit and would otherwise be read as part of
  // the escape.
  EXPECT_EQ(QuayfreshMain::json(Value::object().set("t", std::string("a\xff" "b"))), "{\"t\":\"a\xef\xbf\xbd" "b\"}");
  // Quotation marks, backslashes and control characters escaped; other characters as UTF-8.
  EXPECT_EQ(QuayfreshMain::json(Value::object().set("c", std::string("q\"b\\n\nt\tu\x01\x1f\xc3\xa9\xe2\x80\xa8"))),
            "{\"c\":\"q\\\"b\\\\n\\nt\\tu\\u0001\\u001f\xc3\xa9\xe2\x80\xa8\"}");
  // JSON has no form for NaN, so the result is an object without the member.
  EXPECT_EQ(QuayfreshMain::json(Value::object().set("n", std::nan(""))), "{}");
}

}  // namespace
}  // namespace quayfresh
