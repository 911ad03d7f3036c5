/*
 * Follows a signed manifest through UpdateDecision::decide: framing, signature, JSON, then the
 * fields in a fixed order, ending in an available, upToDate, unsupported or invalid outcome. The
 * fixture signs bodies with its own key and puts the matching public key in the context, so a test
 * that edits the body gets past the signature and reaches the field checks. Framing and key
 * failures are built by hand instead. The later tests call the helpers behind decide directly, for
 * edge cases that an outcome alone would not show.
 */
#include "Quayfresh/Manifest/UpdateDecision.hpp"

#include <gtest/gtest.h>

#include "Quayfresh/Support/OutcomePrinter.hpp"

#include <functional>

#include "Quayfresh/Manifest/SignedText.hpp"
#include "Quayfresh/Support/TestSigner.hpp"
#include "VidoDuro/Support/Base64.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace quayfresh {
namespace {

using testing::bytes;
using testing::TestSigner;
using vidoduro::json::Value;

// A body that passes all checks against context(): build 101 is above the running 100, 14.0 is
// below system 14.2.0, and the download is on the allowed host. Changing a value here changes the
// starting point of the tests that edit it.
Value baseBody() {
  Value body = Value::object();
  body.set("product", "Pelmora")
      .set("version", "2.10.3")
      .set("build", 101)
      .set("download", "https://updates.example.test/files/Pelmora-2.10.3.zip")
      .set("minimumSystemVersion", "14.0")
      .set("notes", Value::object().set("en", "Fixes").set("de", "Behebt"));
  return body;
}

// The signature covers these exact bytes, so a test that signs by hand has to write the same text
// into the file that it signed.
std::string compact(const Value& body) { return vidoduro::json::write(body, vidoduro::json::WriterOptions::protocol); }

// Starts from a fresh valid body, so whatever the outcome reports comes from the edit alone.
Value edited(const std::function<void(Value&)>& edit) {
  Value body = baseBody();
  edit(body);
  return body;
}

// Absent and null are different inputs: a body without notes is accepted, while notes set to null
// is a manifest failure. Removing the member is therefore not the same as setting it to nullptr.
void erase(Value& object, std::string_view key) {
  auto& members = object.asObject();
  std::erase_if(members, [&](const Value::Member& m) { return m.first == key; });
}

class UpdateDecisionTest : public ::testing::Test {
 protected:
  // Returned by value, so a test can change one field of its copy without touching the others.
  UpdateContext context() const {
    return UpdateContext{100, Version3{14, 2, 0}, "updates.example.test", signer.publicKey(), "Pelmora"};
  }
  // Always signs with the fixture's key. A context holding a different or damaged key therefore
  // fails at the signature, whatever the body says.
  UpdateOutcome decide(std::string_view body, const UpdateContext& c) const {
    return UpdateDecision::decide(bytes(signer.manifest(body)), c);
  }
  UpdateOutcome decide(std::string_view body) const { return decide(body, context()); }

  // GoogleTest builds a new fixture for each test, so the key pair differs from test to test and
  // no signature can be stored as a constant.
  TestSigner signer;
};

TEST_F(UpdateDecisionTest, AvailableManifestIsBuiltFromTheCheckedFields) {
  const UpdateOutcome outcome = decide(compact(baseBody()));
  // The minimum "14.0" comes back parsed, with its missing third group as 0, while the display
  // version stays text.
  const UpdateManifest expected{"Pelmora", "2.10.3", 101, Version3{14, 0, 0},
                                "https://updates.example.test/files/Pelmora-2.10.3.zip",
                                {{"de", "Behebt"}, {"en", "Fixes"}}};
  EXPECT_EQ(outcome, UpdateOutcome::available(expected));
}

TEST_F(UpdateDecisionTest, AbsentNotesGiveAnEmptyNoteList) {
  const UpdateOutcome outcome = decide(compact(edited([](Value& b) { erase(b, "notes"); })));
  ASSERT_NE(outcome.manifest(), nullptr) << outcome.caseName();
  EXPECT_EQ(outcome.caseName(), "available");
  EXPECT_TRUE(outcome.manifest()->notes.empty());
  // With no notes there is no English text to fall back to, so the answer is an empty string
  // rather than an error.
  EXPECT_EQ(outcome.manifest()->note("de"), "");
}

TEST_F(UpdateDecisionTest, DownloadIsRebuiltInLowerCaseWhateverCaseTheManifestAndContextUse) {
  UpdateContext upperHost = context();
  upperHost.allowedHost = "UPDATES.Example.TEST";
  // Scheme and host are compared without regard to case and rebuilt in lower case, but the path
  // keeps its own: "P.zip" stays as written.
  const Value body = edited([](Value& b) { b.set("download", "HTTPS://UPDATES.EXAMPLE.TEST/files/P.zip"); });
  const UpdateOutcome outcome = decide(compact(body), upperHost);
  ASSERT_NE(outcome.manifest(), nullptr);
  EXPECT_EQ(outcome.caseName(), "available");
  EXPECT_EQ(outcome.manifest()->download, "https://updates.example.test/files/P.zip");
}

TEST_F(UpdateDecisionTest, BuildAndSystemVersionDecideTheAnswer) {
  // The build is compared before the system version. Build 100 against 100 on system 13.0.0 is
  // therefore upToDate, although 14.0 is required; only a newer build, such as 101 against 100,
  // can become unsupported. An equal system version is enough, and a running build may be
  // negative.
  const struct {
    const char* name;
    std::int64_t currentBuild;
    std::int64_t manifestBuild;
    Version3 system;
    const char* minimum;
    std::string_view outcome;
  } cases[] = {
      {"same build", 100, 100, {14, 2, 0}, "14.0", "upToDate"},
      {"same build on a too old system", 100, 100, {13, 0, 0}, "14.0", "upToDate"},
      {"newer running build", 102, 101, {14, 2, 0}, "14.0", "upToDate"},
      {"system older than the minimum", 100, 101, {13, 9, 9}, "14.0", "unsupported"},
      {"system equal to the minimum", 100, 101, {13, 9, 9}, "13.9.9", "available"},
      {"negative running build", -5, 0, {14, 0, 0}, "14", "available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateContext ctx = context();
    ctx.currentBuild = c.currentBuild;
    ctx.systemVersion = c.system;
    const Value body = edited([&](Value& b) { b.set("build", c.manifestBuild).set("minimumSystemVersion", c.minimum); });
    EXPECT_EQ(decide(compact(body), ctx).caseName(), c.outcome);
  }
}

TEST_F(UpdateDecisionTest, TheFirstBrokenStepNamesTheFailure) {
  // The rows follow the order of the steps: JSON, product, version and notes, build, download,
  // minimum system version. A download can fail in three ways: a wrong scheme gives scheme, a
  // wrong host, port or user info gives host, and a missing value or bad path gives manifest. Two
  // build rows are raw text so that the number reaches the parser exactly as spelled: 12.0 is
  // refused despite its whole value, and 9223372036854775808 is one above the largest signed
  // 64-bit integer. They can omit the download and the minimum because the build is checked first.
  const struct {
    const char* name;
    std::string body;
    UpdateFailure failure;
  } cases[] = {
      {"array body", "[1,2]", UpdateFailure::json},
      {"not JSON", "{\"product\":", UpdateFailure::json},
      {"empty body", "", UpdateFailure::json},
      {"invalid UTF-8", "{\"product\":\"Pelm\xff\"}", UpdateFailure::json},
      {"empty object", "{}", UpdateFailure::product},
      {"no product", compact(edited([](Value& b) { erase(b, "product"); })), UpdateFailure::product},
      {"product a number", compact(edited([](Value& b) { b.set("product", 1); })), UpdateFailure::product},
      {"another product", compact(edited([](Value& b) { b.set("product", "Pelmora Pro"); })), UpdateFailure::product},
      {"product differs in case", compact(edited([](Value& b) { b.set("product", "pelmora"); })), UpdateFailure::product},
      {"four version groups", compact(edited([](Value& b) { b.set("version", "2.3.4.5"); })), UpdateFailure::manifest},
      {"empty version group", compact(edited([](Value& b) { b.set("version", "2..3"); })), UpdateFailure::manifest},
      {"letter in version", compact(edited([](Value& b) { b.set("version", "2.a"); })), UpdateFailure::manifest},
      {"ten digit group", compact(edited([](Value& b) { b.set("version", "1234567890"); })), UpdateFailure::manifest},
      {"version a number", compact(edited([](Value& b) { b.set("version", 2); })), UpdateFailure::manifest},
      {"no version", compact(edited([](Value& b) { erase(b, "version"); })), UpdateFailure::manifest},
      {"note a number", compact(edited([](Value& b) { b.set("notes", Value::object().set("en", 1)); })),
       UpdateFailure::manifest},
      {"notes an array", compact(edited([](Value& b) { b.set("notes", Value::array()); })), UpdateFailure::manifest},
      {"notes null", compact(edited([](Value& b) { b.set("notes", nullptr); })), UpdateFailure::manifest},
      {"negative build", compact(edited([](Value& b) { b.set("build", -1); })), UpdateFailure::build},
      {"fractional build", compact(edited([](Value& b) { b.set("build", 12.5); })), UpdateFailure::build},
      {"build with a fraction of zero", R"({"product":"Pelmora","version":"1","build":12.0})", UpdateFailure::build},
      {"build true", compact(edited([](Value& b) { b.set("build", true); })), UpdateFailure::build},
      {"build a text", compact(edited([](Value& b) { b.set("build", "12"); })), UpdateFailure::build},
      {"build above the signed range", R"({"product":"Pelmora","version":"1","build":9223372036854775808})",
       UpdateFailure::build},
      {"no build", compact(edited([](Value& b) { erase(b, "build"); })), UpdateFailure::build},
      {"no download", compact(edited([](Value& b) { erase(b, "download"); })), UpdateFailure::manifest},
      {"download a number", compact(edited([](Value& b) { b.set("download", 5); })), UpdateFailure::manifest},
      {"plain http download", compact(edited([](Value& b) { b.set("download", "http://updates.example.test/a.zip"); })),
       UpdateFailure::scheme},
      {"download without //", compact(edited([](Value& b) { b.set("download", "https:updates.example.test/a.zip"); })),
       UpdateFailure::scheme},
      {"download without scheme", compact(edited([](Value& b) { b.set("download", "updates.example.test/a.zip"); })),
       UpdateFailure::scheme},
      {"another host", compact(edited([](Value& b) { b.set("download", "https://evil.example.test/a.zip"); })),
       UpdateFailure::host},
      {"a port", compact(edited([](Value& b) { b.set("download", "https://updates.example.test:8443/a.zip"); })),
       UpdateFailure::host},
      {"user info", compact(edited([](Value& b) { b.set("download", "https://me@updates.example.test/a.zip"); })),
       UpdateFailure::host},
      {"empty host", compact(edited([](Value& b) { b.set("download", "https:///a.zip"); })), UpdateFailure::host},
      {"a query", compact(edited([](Value& b) { b.set("download", "https://updates.example.test/a.zip?x=1"); })),
       UpdateFailure::manifest},
      {"a fragment", compact(edited([](Value& b) { b.set("download", "https://updates.example.test/a.zip#x"); })),
       UpdateFailure::manifest},
      {"no path", compact(edited([](Value& b) { b.set("download", "https://updates.example.test"); })),
       UpdateFailure::manifest},
      {"percent escape", compact(edited([](Value& b) { b.set("download", "https://updates.example.test/a%2e.zip"); })),
       UpdateFailure::manifest},
      {"empty minimum", compact(edited([](Value& b) { b.set("minimumSystemVersion", ""); })),
       UpdateFailure::minimumSystemVersion},
      {"minimum with trailing dot", compact(edited([](Value& b) { b.set("minimumSystemVersion", "14."); })),
       UpdateFailure::minimumSystemVersion},
      {"minimum with a letter", compact(edited([](Value& b) { b.set("minimumSystemVersion", "14.x"); })),
       UpdateFailure::minimumSystemVersion},
      {"minimum overflowing", compact(edited([](Value& b) { b.set("minimumSystemVersion", "99999999999999999999"); })),
       UpdateFailure::minimumSystemVersion},
      {"minimum a number", compact(edited([](Value& b) { b.set("minimumSystemVersion", 14); })),
       UpdateFailure::minimumSystemVersion},
      {"no minimum", compact(edited([](Value& b) { erase(b, "minimumSystemVersion"); })),
       UpdateFailure::minimumSystemVersion},
      // Several broken fields: the earliest step wins.
      {"product before version", compact(edited([](Value& b) { b.set("product", "X").set("version", "x"); })),
       UpdateFailure::product},
      {"notes before build", compact(edited([](Value& b) { b.set("notes", 1).set("build", -1); })),
       UpdateFailure::manifest},
      {"build before download", compact(edited([](Value& b) { b.set("build", -1).set("download", "http://x/y"); })),
       UpdateFailure::build},
      {"download before minimum",
       compact(edited([](Value& b) { b.set("download", "https://evil.test/a").set("minimumSystemVersion", ""); })),
       UpdateFailure::host},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The body is signed even when it is empty or not JSON, so the expected failure comes from the
    // content and not from the signature.
    EXPECT_EQ(decide(c.body), UpdateOutcome::invalid(c.failure));
  }
}

TEST_F(UpdateDecisionTest, SignatureFramingAndKeyFailures) {
  const std::string body = compact(baseBody());
  // 64 bytes encode to 88 characters ending in "==", which the row without padding cuts off at the
  // first "=".
  const std::string signature = vidoduro::base64::encode(signer.sign(body));
  vidoduro::Bytes shortSignature = signer.sign(body);
  // Signatures of 63 and 65 bytes are still well-formed Base64, so it is the decoded length that
  // must be refused. This counts as a format failure, found before any key is used.
  shortSignature.pop_back();
  vidoduro::Bytes longSignature = signer.sign(body);
  longSignature.push_back(0);
  std::string changed = body;
  // Turns build 101 into 901. The body stays valid JSON with a newer build, so nothing but the
  // signature check can refuse it.
  changed[changed.find("101")] = '9';
  // A manifest from this signer is well formed and matches its own key, but not the key in the
  // context.
  TestSigner other;
  // Has the right length, so it passes the framing step and fails only when verified.
  vidoduro::Bytes forged(64, 0x5a);
  // The same signature bytes written with "-" and "_" in place of "+" and "/".
  vidoduro::Bytes urlSafeSignature = signer.sign(body);
  // A real signature may happen to contain neither character. The top six bits of 0xfb are 111110,
  // which is 62, so the text is sure to start with "+" and the replacement below is sure to change
  // it.
  urlSafeSignature[0] = 0xfb;  // "+" or "/" among the first characters
  std::string urlSafe = vidoduro::base64::encode(urlSafeSignature);
  for (char& c : urlSafe) c = c == '+' ? '-' : c == '/' ? '_' : c;

  const struct {
    const char* name;
    std::string file;
    UpdateFailure failure;
  } cases[] = {
      {"no line feed", signature + body, UpdateFailure::format},
      {"carriage return before the line feed", signature + "\r\n" + body, UpdateFailure::format},
      {"space after the signature", signature + " \n" + body, UpdateFailure::format},
      {"63-byte signature", vidoduro::base64::encode(shortSignature) + "\n" + body, UpdateFailure::format},
      {"65-byte signature", vidoduro::base64::encode(longSignature) + "\n" + body, UpdateFailure::format},
      {"signature without its padding", signature.substr(0, signature.find('=')) + "\n" + body, UpdateFailure::format},
      {"signature in the URL-safe alphabet", urlSafe + "\n" + body, UpdateFailure::format},
      {"empty file", "", UpdateFailure::format},
      {"body changed after signing", signature + "\n" + changed, UpdateFailure::signature},
      {"body with an extra line feed", signature + "\n" + body + "\n", UpdateFailure::signature},
      {"signed by another key", other.manifest(body), UpdateFailure::signature},
      {"forged signature", vidoduro::base64::encode(forged) + "\n" + body, UpdateFailure::signature},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(UpdateDecision::decide(bytes(c.file), context()), UpdateOutcome::invalid(c.failure));
  }

  // A 31-byte key is reported as a signature failure and not as a format failure, because the file
  // itself is well formed.
  UpdateContext shortKey = context();
  shortKey.publicKey.pop_back();
  EXPECT_EQ(decide(body, shortKey), UpdateOutcome::invalid(UpdateFailure::signature));
}

TEST(SignedTextSplit, SeparatesAtTheFirstLineFeed) {
  const std::string signature = vidoduro::base64::encode(vidoduro::Bytes(64, 7));
  // Only the first line feed separates; the second one belongs to the body and must survive, since
  // the signature covers it.
  const auto parts = SignedText::split(bytes(signature + "\nline one\nline two"));
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->signature, vidoduro::Bytes(64, 7));
  EXPECT_EQ(testing::text(parts->body), "line one\nline two");
  // A file that ends right after the line feed is well framed and has an empty body. Refusing that
  // body is left to the JSON step of decide.
  const auto empty = SignedText::split(bytes(signature + "\n"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->body.empty());
}

TEST(SignedTextIsValid, EmptyBodyCanBeSignedAndChecked) {
  TestSigner signer;
  EXPECT_TRUE(SignedText::isValid(signer.sign(""), {}, signer.publicKey()));
  // A genuine signature made for other text must not pass for an empty body.
  EXPECT_FALSE(SignedText::isValid(signer.sign("x"), {}, signer.publicKey()));
}

TEST(UpdateDecisionDownload, RebuildsTheURLFromTheAllowedHost) {
  using UpdateDecision::DownloadProblem;
  // The result holds either the rebuilt URL or a problem. std::get throws when the other
  // alternative is present, so an unexpected kind of result fails the test too.
  const auto pinned = UpdateDecision::pinnedDownload("HTTPS://UPDATES.Example.TEST/Files/A.zip", "updates.example.test");
  EXPECT_EQ(std::get<std::string>(pinned), "https://updates.example.test/Files/A.zip");
  EXPECT_EQ(std::get<DownloadProblem>(UpdateDecision::pinnedDownload("ftp://updates.example.test/a", "updates.example.test")),
            DownloadProblem::scheme);
  // This host begins with the allowed one, so a comparison by prefix would accept it; the whole
  // host has to match.
  EXPECT_EQ(std::get<DownloadProblem>(UpdateDecision::pinnedDownload("https://updates.example.test.evil.test/a",
                                                                     "updates.example.test")),
            DownloadProblem::host);
  EXPECT_EQ(std::get<DownloadProblem>(UpdateDecision::pinnedDownload("https://updates.example.test/a/../b",
                                                                     "updates.example.test")),
            DownloadProblem::path);
}

TEST(UpdateDecisionVersions, DisplayAndSystemForms) {
  EXPECT_TRUE(UpdateDecision::isDisplayVersion("2.10.3"));
  // Leading zeros are allowed because a display version is shown as text and its groups are not
  // turned into numbers here.
  EXPECT_TRUE(UpdateDecision::isDisplayVersion("007"));
  EXPECT_FALSE(UpdateDecision::isDisplayVersion(""));
  EXPECT_FALSE(UpdateDecision::isDisplayVersion("2.3."));
  EXPECT_FALSE(UpdateDecision::isDisplayVersion("+2"));
  EXPECT_EQ(UpdateDecision::parseVersion("14"), (Version3{14, 0, 0}));
  // A fourth group is dropped from the result but still has to be digits, which is why "14.2.1.x"
  // below fails instead of giving 14.2.1.
  EXPECT_EQ(UpdateDecision::parseVersion("14.2.1.7"), (Version3{14, 2, 1}));
  // The largest signed 64-bit value still fits; the twenty-digit minimum in the failure table does
  // not and is refused rather than wrapped.
  EXPECT_EQ(UpdateDecision::parseVersion("9223372036854775807"), (Version3{INT64_MAX, 0, 0}));
  EXPECT_FALSE(UpdateDecision::parseVersion("14.2.1.x").has_value());
  EXPECT_FALSE(UpdateDecision::parseVersion("-1").has_value());
  // The third number is left out of the text when it is 0, but the second is kept.
  EXPECT_EQ((Version3{14, 0, 0}).text(), "14.0");
  EXPECT_EQ((Version3{14, 2, 1}).text(), "14.2.1");
  EXPECT_LT((Version3{13, 9, 9}), (Version3{14, 0, 0}));
  // The second number outweighs the third: 14.0.9 comes before 14.1.0 although 9 is greater than
  // 0.
  EXPECT_LT((Version3{14, 0, 9}), (Version3{14, 1, 0}));
}

TEST(UpdateDecisionNotes, CleansKeysControlsAndLength) {
  std::string longNote;
  // The scalars are a plain "e" of one byte and a combining accent of two, so 2500 characters take
  // 7500 bytes.
  for (int i = 0; i < 2500; ++i) longNote += "e\xcc\x81";  // one character of two scalars
  const std::string body = R"({"en":"a\tb\u0007c\nd\r","en-GB":"kept","abcdefgh":"eight","toolonglg":"dropped",)"
                           "\"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\":\"five characters, ten bytes\","
                           R"("de":")" + longNote + "\"}";
  const auto document = vidoduro::json::Document::parse(body);
  const auto root = document.root();
  const auto notes = UpdateDecision::cleanNotes(&root);
  ASSERT_TRUE(notes.has_value());
  // Tab, bell and carriage return are removed without a space in their place; the line feed stays.
  EXPECT_EQ(notes->at("en"), "abc\nd");
  EXPECT_EQ(notes->at("en-GB"), "kept");
  EXPECT_EQ(notes->at("abcdefgh"), "eight");  // a key of exactly 8 bytes stays
  EXPECT_EQ(notes->count("toolonglg"), 0u);
  EXPECT_EQ(notes->count("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"), 0u);  // counted in bytes
  // The text is cut to 2000 characters of 3 bytes, 6000 bytes in all. Counting scalars instead
  // would stop after 1000 accented letters, at 3000 bytes.
  EXPECT_EQ(notes->at("de").size(), 2000u * 3u);
  // A null pointer stands for absent notes and gives an empty map, not a missing result.
  EXPECT_EQ(UpdateDecision::cleanNotes(nullptr), (std::map<std::string, std::string>{}));
}

TEST(UpdateManifestNote, FallsBackToEnglishThenEmpty) {
  UpdateManifest manifest;
  manifest.notes = {{"de", "Neu"}, {"en", "New"}};
  EXPECT_EQ(manifest.note("de"), "Neu");
  EXPECT_EQ(manifest.note("fr"), "New");
  // Once "en" is gone, an unknown language gives an empty string; the German note is not used in
  // its place.
  manifest.notes.erase("en");
  EXPECT_EQ(manifest.note("fr"), "");
}

TEST(UpdateFailureNames, RoundTripEveryCase) {
  // Adding or removing a failure case means changing this number as well.
  EXPECT_EQ(vidoduro::allCases<UpdateFailure>().size(), 18u);
  for (UpdateFailure failure : vidoduro::allCases<UpdateFailure>()) {
    EXPECT_EQ(vidoduro::fromName<UpdateFailure>(vidoduro::caseName(failure)), failure);
  }
  EXPECT_EQ(vidoduro::caseName(UpdateFailure::minimumSystemVersion), "minimumSystemVersion");
  EXPECT_FALSE(vidoduro::fromName<UpdateFailure>("Timeout").has_value());
}

}  // namespace
}  // namespace quayfresh
