// A successful update from start to end with a key made here: the manifest check over HTTPS
// against a loopback server, then the installation through the software-update framework.
#include <gtest/gtest.h>

#include "Quayfresh/Installer/QuayfreshMainFixture.hpp"
#include "Quayfresh/Support/TestSigner.hpp"
#include "Quayfresh/Support/TlsTestServer.hpp"
#include "Quayfresh/Transport/URLSessionTransport.hpp"
#include "VidoDuro/Support/Base64.hpp"

namespace quayfresh {
namespace {

using testing::QuayfreshMainTest;
using testing::TestSigner;
using testing::TlsTestServer;

// The text that gets signed. Its build of 210 is the number the tests compare with `currentBuild`,
// and its two notes let a request choose a language.
constexpr const char* manifestBody =
    R"({"build":210,"download":"https://updates.example.test/f/P.zip","minimumSystemVersion":"14.0",)"
    R"("notes":{"de":"Neu","en":"New"},"product":"Pelmora","version":"2.1"})";

// Adds a signing key, a certificate and an HTTPS server to the fixture, while the framework side
// stays simulated. The inherited `main` uses the fake transport until a test replaces it with
// mainTrusting().
class SignedUpdateTest : public QuayfreshMainTest {
 protected:
  // A QuayfreshMain trusting `key`, fetching over HTTPS from the loopback server.
  std::shared_ptr<QuayfreshMain> mainTrusting(const std::string& key) {
    // Starts from the fixture's environment, so the new object shares the same `info`, queue and
    // simulated framework; just the key and the transport differ.
    QuayfreshMain::Environment e = environment();
    e.publicKey = key;
    // The host keeps its public name while the connection goes to the loopback server's port. The
    // certificate is issued for that name, and its authority is supplied as a file.
    e.transport = [this](const std::string& host) -> std::shared_ptr<UpdateTransport> {
      TransportOverrides o;
      o.caFile = certificates.caFile().string();
      o.connectAddress = "127.0.0.1";
      o.connectPort = server.port();
      return URLSessionTransport::make(host, o);
    };
    return QuayfreshMain::make(std::move(e));
  }

  std::string check(QuayfreshMain& updater, std::string_view request) {
    Texts replies;
    updater.check(request, replies.block());
    // Real network work finishes on its own time, so the queue is drained until the one reply
    // arrives or 60 seconds have passed.
    EXPECT_TRUE(queue->drainUntil([&] { return replies.size() == 1; }, std::chrono::seconds(60)));
    // Without a reply the empty text makes the caller's comparison fail, where reading replies[0]
    // would throw.
    return replies.size() == 1 ? replies[0] : std::string();
  }

  TestSigner signer;
  // Computed from `signer`, which therefore has to be declared before it.
  const std::string key = vidoduro::base64::encode(signer.publicKey());
  testing::TestCertificates certificates{"updates.example.test"};
  // The server answers any path with the same signed manifest, so a test has to check the
  // requested path itself. Declared last, it is destroyed before the signer and certificates it
  // uses.
  TlsTestServer server{certificates, [this](const std::string&) {
                         return TlsTestServer::ok(signer.manifest(manifestBody));
                       }};
};

TEST_F(SignedUpdateTest, ManifestSignedWithTheTrustedKeyIsAvailableAndItsUpdateInstalls) {
  // The framework's setting has to name the same key as the environment, or the installer would
  // not be trusted and the install below would be refused.
  info->set(UpdateFramework::publicKeyKey, key);
  main = mainTrusting(key);

  // Build 210 is newer than 100, so the update is available, and the language "de" picks "Neu"
  // from the notes.
  EXPECT_EQ(
      check(*main, R"({"currentBuild":100,"language":"de"})"),
      R"({"build":210,"download":"https:\/\/updates.example.test\/f\/P.zip","host":"updates.example.test",)"
      R"("minimumSystemVersion":"14.0","notes":"Neu","outcome":"available","userAgent":"Pelmora-UpdateCheck\/1",)"
      R"("version":"2.1"})");
  ASSERT_EQ(server.requests().size(), 1u);
  // Searching backwards from position 0 can match at the start alone, so this tests the beginning
  // of the request.
  EXPECT_EQ(server.requests()[0].rfind("GET /m/manifest.txt HTTP/1.1\r\n", 0), 0u);
  // An equal build is up to date, not an update: 210 against 210 offers no version, download or
  // notes.
  EXPECT_EQ(
      check(*main, R"({"currentBuild":210})"),
      R"({"host":"updates.example.test","outcome":"upToDate","userAgent":"Pelmora-UpdateCheck\/1"})");

  EXPECT_EQ(
      main->describe(),
      R"({"configured":true,"host":"updates.example.test","installer":true,"installerCompletion":true,)"
      R"("userAgent":"Pelmora-UpdateCheck\/1"})");
  Texts pending, installed;
  main->observePendingUpdate(pending.block());
  // The simulated framework does not read the manifest, so the item it finds is scripted to match
  // it.
  framework->script({FoundItem{"2.1", "210"}});
  main->installUpdates(installed.block());
  EXPECT_TRUE(queue->drainUntil([&] { return installed.size() == 1; }));
  ASSERT_EQ(installed.size(), 1u);
  EXPECT_EQ(installed[0], R"({"outcome":"completed"})");
  EXPECT_EQ(framework->installations(), 1u);
  // The observer hears of the found update once; the finished installation adds no second text.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0], R"({"build":"210","version":"2.1"})");
}

TEST_F(SignedUpdateTest, OnlyTheEnvironmentsKeyIsTrusted) {
  // The built-in key did not sign this manifest, and the framework's setting names another key.
  info->set(UpdateFramework::publicKeyKey, key);
  // The manifest is signed by `signer` but checked against the built-in key, so the check ends in
  // "signature". Trust in the installer fails separately, because the setting and the environment
  // name different keys.
  main = mainTrusting(std::string(QuayfreshMain::builtInPublicKey()));
  EXPECT_EQ(
      check(*main, R"({"currentBuild":100})"),
      R"({"host":"updates.example.test","outcome":"invalid","reason":"signature","userAgent":"Pelmora-UpdateCheck\/1"})");
  EXPECT_FALSE(main->installerTrusted());

  // A text that is not a 32-byte key trusts nothing, not even a setting equal to it.
  const std::string notKeys[] = {"", "not base64", vidoduro::base64::encode(vidoduro::Bytes(31, 7)),
                                 vidoduro::base64::encode(vidoduro::Bytes(33, 7))};
  // Setting and environment agree in each round, so equality is not what fails. The lengths of 31
  // and 33 bytes sit on either side of the required 32.
  for (const std::string& notKey : notKeys) {
    SCOPED_TRACE(notKey);
    info->set(UpdateFramework::publicKeyKey, notKey);
    main = mainTrusting(notKey);
    EXPECT_EQ(
        check(*main, R"({"currentBuild":100})"),
        R"({"host":"updates.example.test","outcome":"invalid","reason":"signature","userAgent":"Pelmora-UpdateCheck\/1"})");
    EXPECT_FALSE(main->installerTrusted());
    Texts installed;
    main->installUpdates(installed.block());
    // Refused at once, without draining the queue.
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0], R"({"outcome":"invalid","reason":"installer"})");
  }
}

TEST(QuayfreshBuiltInKey, IsTheBuildsKeyAndTheStandardEnvironmentsKey) {
  // Ties the key in the code to the one the build was configured with, so a build that carries
  // another key fails here.
  EXPECT_EQ(QuayfreshMain::builtInPublicKey(), QUAYFRESH_CONFIGURED_KEY);
  const std::optional<vidoduro::Bytes> decoded =
      vidoduro::base64::decode(QuayfreshMain::builtInPublicKey());
  ASSERT_TRUE(decoded);
  // A built-in key of another length would trust nothing, and each check and install would be
  // refused.
  EXPECT_EQ(decoded->size(), 32u);
  // The standard environment has to carry the built-in key by itself, since the other tests here
  // set the key explicitly.
  EXPECT_EQ(QuayfreshMain::standardEnvironment(std::make_shared<testing::ManualQueue>()).publicKey,
            QuayfreshMain::builtInPublicKey());
}

}  // namespace
}  // namespace quayfresh
