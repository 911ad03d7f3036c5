/*
 * Checks how raw settings bytes are classified by their header and how errors become short texts.
 * The header test passes small JSON texts straight to SettingsReader, with no file involved, and
 * compares the resulting Header, then the schema number taken from such texts. The describe test
 * throws one error per row, catches it as std::exception and compares the description, so the text
 * has to depend on the error's dynamic type.
 */
#include <gtest/gtest.h>

#include <limits>

#include "VidoDuro/Content/DecodeLedger.hpp"
#include "VidoDuro/Content/TabError.hpp"
#include "VidoDuro/Storage/CanonicalStructureError.hpp"
#include "VidoDuro/Storage/SettingsReadError.hpp"
#include "VidoDuro/Storage/SettingsReader.hpp"
#include "VidoDuro/Storage/SettingsStore.hpp"
#include "VidoDuro/Support/DecodingError.hpp"

namespace vidoduro {
namespace {

using SettingsReader::Header;

// A tabs document needs its schema name as text and a whole, positive version. 5.0 therefore
// counts as 5 and 4.5 is refused, while 1e300, too big for 64 bits, becomes the largest int64
// value instead of overflowing. A foreign schema name decides the result with or without a
// version.
TEST(SettingsReaderHeader, ProbesWithoutDecoding) {
  const std::string tabs = "\"schema\":\"pelmora-tabs\"";
  const std::vector<std::pair<std::string, Header>> cases{
      {"", Header::notSettings("not JSON")},
      {"{", Header::notSettings("not JSON")},
      {"[]", Header::notSettings("not a JSON object")},
      {"{" + tabs + ",\"schemaVersion\":5}", Header::tabs(5)},
      {"{" + tabs + ",\"schemaVersion\":5.0}", Header::tabs(5)},
      {"{" + tabs + ",\"schemaVersion\":1e300}",
       Header::tabs(std::numeric_limits<std::int64_t>::max())},
      {"{" + tabs + ",\"schemaVersion\":true}",
       Header::unusable("the schema version is missing or not a number")},
      {"{" + tabs + ",\"schemaVersion\":\"5\"}",
       Header::unusable("the schema version is missing or not a number")},
      {"{" + tabs + "}", Header::unusable("the schema version is missing or not a number")},
      {"{\"schemaVersion\":5}", Header::unusable("the schema name is missing or not text")},
      {"{\"schema\":7,\"schemaVersion\":5}",
       Header::unusable("the schema name is missing or not text")},
      {"{" + tabs + ",\"schemaVersion\":0}",
       Header::unusable("the schema version 0 is not a version number")},
      {"{" + tabs + ",\"schemaVersion\":-2}",
       Header::unusable("the schema version -2 is not a version number")},
      {"{" + tabs + ",\"schemaVersion\":4.5}",
       Header::unusable("the schema version 4.5 is not a version number")},
      {"{\"schema\":\"other\"}", Header::otherSchema()},
      {"{\"schema\":\"other\",\"schemaVersion\":5}", Header::otherSchema()},
      {"{\"sharedTabs\":{}}", Header::unusable("tab sets without a schema header")},
      {"{\"version\":3,\"docks\":[]}", Header::noHeader()},
      {"{}", Header::noHeader()},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(SettingsReader::header(bytes), expected);
  }
  // A document without a schema header gives the number under version, a tabs document the one
  // under schemaVersion. A number written as text, or a document that is no object, gives nullopt.
  EXPECT_EQ(SettingsReader::sourceSchema("{\"version\":3,\"docks\":[]}"), 3);
  EXPECT_EQ(SettingsReader::sourceSchema("{\"schema\":\"pelmora-tabs\",\"schemaVersion\":4}"), 4);
  EXPECT_EQ(SettingsReader::sourceSchema("{\"version\":\"3\"}"), std::nullopt);
  EXPECT_EQ(SettingsReader::sourceSchema("[]"), std::nullopt);
}

TEST(SettingsReaderDescribe, TextsOfEveryError) {
  // The message holds a bell character, \x07, and the expected texts do not, so describe has to
  // drop it. The space after 07 ends the hex escape.
  const auto decoding = [](DecodingError::Kind kind, CodingPath path) {
    return DecodingError(kind, std::move(path), "details\x07 here");
  };
  struct Case {
    const char* name;
    std::function<void()> raise;
    std::string text;
  };
  const std::vector<Case> cases{
      {"structure", [] { throw CanonicalStructureError("docks[0].ownTabs", "needs it"); },
       "docks[0].ownTabs: needs it"},
      {"invalid structure", [] { throw TabError::invalidStructure("sharedTabs"); },
       "sharedTabs: invalid structure"},
      {"capacity", [] { throw TabError::capacityExceeded("docks", 64, 70); },
       "docks: 70 where at most 64 fit"},
      {"other tab error", [] { throw TabError::missingDock(); }, "missingDock"},
      {"too many dropped", [] { throw DecodeLedger::TooManyDropped(); },
       "more than 1000 entries cannot be read"},
      {"not readable", [] { throw SettingsStore::StoreError::notReadable(); },
       "not a regular file, or larger than 4194304 bytes"},
      {"later schema", [] { throw SettingsReadError::unsupportedSchema(9); },
       "it is tabs schema 9, written by a later version"},
      {"type mismatch",
       [&] {
         // A number in the path is written as an index, so docks and 2 become docks[2].
         throw decoding(DecodingError::Kind::typeMismatch, {"docks", 2});
       },
       "docks[2]: details here"},
      {"key not found",
       [&] {
         // The last path element is the missing key: it leaves the location, which stays docks[1],
         // and is named in the closing parentheses.
         throw decoding(DecodingError::Kind::keyNotFound, {"docks", 1, "id"});
       },
       "docks[1]: details here (missing id)"},
      {"at the top", [&] { throw decoding(DecodingError::Kind::dataCorrupted, {}); },
       "details here"},
      {"anything else", [] { throw SettingsStore::StoreError::conflict(); },
       "the settings file was changed by another writer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.raise();
      ADD_FAILURE();
    } catch (const std::exception& e) {
      EXPECT_EQ(SettingsReader::describe(e), c.text);
    }
  }
}

}  // namespace
}  // namespace vidoduro
