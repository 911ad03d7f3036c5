/*
 * Checks the scrubber that takes user names, home folders, outside paths and long numbers out of
 * text and settings JSON. Most tests hand expectScrubs a table of inputs and exact outputs for one
 * Identity, so a row fixes both what is replaced and what must stay. The last two tests check the
 * JSON pass by searching the written text, and call the path, home and number helpers directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VidoDuro/Runtime/SupportReportScrub.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonDecoder.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::SupportReportScrub {
namespace {

// The fields are the home folder, the user name and the full name, in that order.
const Identity ann{"/Users/ann", "ann", "Ann Berg"};

struct Case {
  const char* in;
  const char* out;
};

// Compares the whole output, so a leftover or an extra mark fails the row; the trace names the
// input concerned.
void expectScrubs(const Identity& identity, std::initializer_list<Case> table) {
  for (const Case& row : table) {
    SCOPED_TRACE(row.in);
    EXPECT_EQ(scrub(row.in, identity), row.out);
  }
}

// The home becomes ~ whatever its case. /Users/Shared counts as outside, while /Users/SharedStuff
// is taken for a user's folder. Outside paths keep just their last component; /Applications paths
// and one-component paths such as /a stay whole.
TEST(SupportReportScrubbing, HomeOtherUsersAndOutsidePaths) {
  expectScrubs(ann,
               {
                   {"/Users/ann/Library/Logs/a.log", "~/Library/Logs/a.log"},
                   {"/Users/bob/Desktop/x.txt", "/Users/<user>/Desktop/x.txt"},
                   {"/Users/Shared/x.txt", "<outside>/x.txt"},
                   {"/Users/SharedStuff/a", "/Users/<user>/a"},
                   {"/usr/local/lib/x.dylib", "<outside>/x.dylib"},
                   {"/USERS/ANN/Documents/x", "~/Documents/x"},
                   {"/Users/anna/x", "/Users/<user>/x"},  // another user, not the home plus "a"
                   {"/Users/ann", "~"},
                   {"see /Users/ann.",
                    "see /Users/<user>"},  // "." may go on a path: not the home, still a user's
                   {"/Applications/X.app/Contents", "/Applications/X.app/Contents"},
                   {"/a and /b", "/a and /b"},
                   {"open(/private/var/tmp/x.db)", "open(<outside>/x.db)"},
               });
}

// A single blank may belong to a folder name, so a path runs on across it when a slash follows
// later in the same path: "/tmp/a b c/d.txt" leaves d.txt. The blank before "today" ends the path,
// as no slash comes after it.
TEST(SupportReportScrubbing, PathsWithSpaces) {
  expectScrubs(ann,
               {
                   {"/Volumes/Client Files/Acme Merger/plan.pdf", "<outside>/plan.pdf"},
                   {"opened /Volumes/Client Files/Acme Merger/plan.pdf today",
                    "opened <outside>/plan.pdf today"},
                   {"/tmp/a.log and /var/b.log", "<outside>/a.log and <outside>/b.log"},
                   {"/tmp/a b c/d.txt", "<outside>/d.txt"},
                   {"/tmp/a  b/c", "<outside>/a  b/c"},  // two blanks end the path
                   {"/Applications/My App.app/Contents/x", "/Applications/My App.app/Contents/x"},
                   {"/Users/bob/My Stuff/x", "/Users/<user>/My Stuff/x"},
                   {"/Users/ann/Client Files/x.txt", "~/Client Files/x.txt"},
               });
}

// Parts of the full name are replaced on their own, in any case, but a whole name gives one mark:
// "Ann Berg" becomes one, "Berg, Ann" two. A match needs no word end, so "Annual" keeps "ual".
TEST(SupportReportScrubbing, Names) {
  expectScrubs(
      ann, {
               {"by Ann Berg today", "by <user> today"},
               {"Berg, Ann", "<user>, <user>"},
               {"Ann  Berg wrote", "<user>wrote"},
               {"ANN", "<user>"},
               {"Annual", "<user>ual"},
               {"An\u200Bn was here", "<user> was here"},  // a format character is dropped first
               {"line\r\nBerg\tx", "line\n<user>x"},
           });
  // Names that spell parts of the marks never rewrite them.
  expectScrubs(Identity{"/Users/user", "user", "Outside Side"},
               {{"/Users/bob/x and /opt/a/b", "<outside>/x and <outside>/b"},
                {"user side", "<user>"},
                {"<user>", "<user>"}});
  // One-word full names count whole at any length, parts need three characters, user names two.
  expectScrubs(Identity{"/Users/x", "q", "Jo"}, {{"Jo q", "<user> q"}});
  // Jo and Li have two letters and stay when alone, while the full name, Berg and the user name qz
  // go. "Berg qz" merges into a single mark.
  expectScrubs(Identity{"/Users/x", "qz", "Jo Li Berg"},
               {{"Jo Li Berg; Jo, Li; Berg qz", "<user>; Jo, Li; <user>"}});
  // Empty names must match nothing, and a home of "/" must not turn a slash into ~.
  expectScrubs(Identity{"/", "", ""}, {{"/ x", "/ x"}});
}

// A letter can be one code point or a base letter plus a combining mark, such as U+00EB against e
// with U+0308. Both spellings, and the upper-case form, must match the home and the names.
TEST(SupportReportScrubbing, ComposedAndDecomposedForms) {
  const Identity zoe{"/Users/zo\u00EB", "zo\u00EB", "Zo\u00EB M\u00FCller"};
  expectScrubs(zoe, {
                        {"/Users/zo\u00EB/x", "~/x"},
                        {"/Users/zoe\u0308/x", "~/x"},
                        {"/USERS/ZO\u00CB/x", "~/x"},
                        {"Mu\u0308ller and M\u00DCLLER", "<user> and <user>"},
                    });
}

// Long inputs on which a backtracking pattern could stall or give up: one run of 100,000 slashes,
// then over 5 MiB of repeated names and paths with blanks.
TEST(SupportReportScrubbing, HostileLinesFinish) {
  const std::string slashes(100000, '/');
  EXPECT_EQ(scrub(slashes, ann), slashes);
  std::string big;
  while (big.size() < 5 * 1024 * 1024)
    big += "Ann opened /Volumes/Data Disk/p/q.txt with 1234567 x ";
  const std::string out = scrub(big, ann);
  // One scrubbed repeat is 45 characters long, so 48 reach into the next mark. The number stays,
  // as shortening digits is left to serialFree.
  EXPECT_EQ(out.substr(0, 48),
            "<user> opened <outside>/q.txt with 1234567 x <us");  // scrubbed, not timed out
  // The prefix alone would not notice a pass that stops midway, so the whole text is searched.
  EXPECT_EQ(out.find("Ann"), std::string::npos);
  EXPECT_EQ(out.find("Volumes"), std::string::npos);
}

// Settings are cleaned as a decoded JSON value, not as text. The sample puts bookmarks at two
// depths and serials in values, object keys and nested arrays, to show that the pass reaches all
// of these.
TEST(SupportReportScrubbing, SettingsJsonKeepsNothingPersonal) {
  const std::string settings = R"({
    "docks": [{"displayUUID": "display-v1552-m41234-s16843009", "items": [
      {"name": "Notes", "path": "/Users/ann/Notes", "bookmark": "Ym9va21hcms=",
       "members": [{"bookmark": "eA==", "name": "Deep 123456789"}]}]}],
    "knownDisplays": {"display-v1552-m41234-s16843009": "Studio 1234567", "display-v1552-m41234-s16843010": "Other"},
    "displayIdentities": {"a": 1},
    "sets": [["display-v1-m2-s3333333"]]
  })";
  const auto document = json::Document::parse(settings);
  const json::Value value = document.root().decode<json::Value>();
  const std::string out = json::write(serialFreeDisplayNames(value));
  EXPECT_EQ(out.find("bookmark"), std::string::npos);
  EXPECT_EQ(out.find("displayIdentities"), std::string::npos);
  EXPECT_EQ(out.find("16843009"), std::string::npos);
  EXPECT_EQ(out.find("3333333"), std::string::npos);
  EXPECT_NE(out.find("\"Studio \u2026\""), std::string::npos);
  EXPECT_NE(out.find("\"Deep \u2026\""), std::string::npos);
  // The two display keys differ just in their serials and shorten to the same text. The suffix "
  // #2" keeps the second entry from colliding with the first.
  EXPECT_NE(out.find("\"display-v1552-m41234-s\u2026 #2\":\"Other\""), std::string::npos);
  EXPECT_NE(out.find("\"name\":\"Notes\""), std::string::npos);
  // A JSON number passes unchanged, even with eight digits; the shortening applies to strings.
  EXPECT_EQ(serialFreeDisplayNames(json::Value(12345678)), json::Value(12345678));
}

// reducePath takes a single path. A trailing slash does not count, so /private/var/tmp/ keeps tmp,
// and "/" has no component to keep. Paths that start with ~ or already carry the user mark pass
// unchanged.
TEST(SupportReportScrubParts, ReducePathRealHomeSerialFree) {
  const Case paths[] = {
      {"/Applications/X.app/Contents", "/Applications/X.app/Contents"},
      {"~/Documents", "~/Documents"},
      {"~", "~"},
      {"/private/var/tmp/", "<outside>/tmp"},
      {"/", "<outside>"},
      {"relative/path", "relative/path"},
      {"/Users/<user>/x", "/Users/<user>/x"},
  };
  for (const Case& row : paths) EXPECT_EQ(reducePath(row.in), row.out) << row.in;
  // The home inside an app container is cut back to the user's folder above Library/Containers.
  EXPECT_EQ(realHome("/Users/ann/Library/Containers/com.example/Data"), "/Users/ann");
  EXPECT_EQ(realHome("/Users/ann"), "/Users/ann");
  // Five digits in a row stay, six or more become one ellipsis whatever the length. In
  // a1b22c333333d just the run of six goes.
  EXPECT_EQ(serialFree("SN12345"), "SN12345");
  EXPECT_EQ(serialFree("SN 123456"), "SN \u2026");
  EXPECT_EQ(serialFree("1234567890123"), "\u2026");
  EXPECT_EQ(serialFree("a1b22c333333d"), "a1b22c\u2026d");
  EXPECT_EQ(scrub("", ann), "");
  EXPECT_EQ(scrub("x", Identity{"/", "a", ""}), "x");  // a one-character home changes nothing
}

}  // namespace
}  // namespace vidoduro::SupportReportScrub
