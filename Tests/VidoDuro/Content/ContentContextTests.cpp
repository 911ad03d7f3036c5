/*
 * Fixes the JSON form and the equality of the values that say where content belongs and which
 * state of it is meant. A ContentContext holds a store, an arrangement, a set, a tab and two
 * counters; RenderContext wraps one, and QualifiedItemIdentity reuses its store. Encoded text is
 * compared literally once, and the other checks decode what was encoded.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <unordered_set>

#include "VidoDuro/Content/QualifiedItemIdentity.hpp"
#include "VidoDuro/Content/RenderContext.hpp"

namespace vidoduro {
namespace {

// Pads the number to twelve hex digits, so 1 ends in 000000000001 and different small numbers give
// different ids. The result is dereferenced unchecked, which holds as long as the text stays a
// well-formed UUID.
Uuid uuid(int n) { return *Uuid::parse(fmt::format("00000000-0000-4000-8000-{:012X}", n)); }

// Each id differs from the others, so two fields swapped in coding would show. Only the generation
// varies between calls.
ContentContext context(std::uint64_t generation = 0) {
  return ContentContext{
      StoreIdentity{uuid(1), *URL::parse("file:///Users/u/settings.tabs-v4.json")},
      ArrangementScope::preset(2),
      uuid(2),
      uuid(3),
      5,
      generation};
}

TEST(ArrangementScopeCoding, OneCaseKey) {
  EXPECT_EQ(json::encodeToString(ArrangementScope::current()), R"({"current":{}})");
  EXPECT_EQ(json::encodeToString(ArrangementScope::preset(2)), R"({"preset":{"slot":2}})");
  // Unknown keys are ignored beside a known one, and so are unknown members inside it.
  EXPECT_EQ(json::decode<ArrangementScope>(R"({"current":{"x":1},"other":3})"),
            ArrangementScope::current());
  EXPECT_EQ(json::decode<ArrangementScope>(R"({"preset":{"slot":7}})"),
            ArrangementScope::preset(7));
  // Exactly one known case key must be present. Two of them, none, or only an unknown one all end
  // in the same kind of error with the same message.
  for (const char* text : {R"({"current":{},"preset":{"slot":1}})", R"({})", R"({"other":{}})"}) {
    SCOPED_TRACE(text);
    try {
      json::decode<ArrangementScope>(text);
      ADD_FAILURE();
    } catch (const DecodingError& e) {
      EXPECT_EQ(e.kind, DecodingError::Kind::typeMismatch);
      EXPECT_EQ(e.debugDescription, json::invalidCaseKeysMessage);
    }
  }
  EXPECT_THROW(json::decode<ArrangementScope>(R"({"preset":{}})"), DecodingError);
  EXPECT_THROW(json::decode<ArrangementScope>(R"({"current":1})"), DecodingError);
}

TEST(ContentContextCoding, RoundTripsEveryStructureInFieldOrder) {
  const ContentContext c = context(9);
  const std::string text = json::encodeToString(c);
  // Comparing the full text pins down the order of the fields and the escaped slashes in the URL,
  // which a round trip alone would not notice.
  EXPECT_EQ(
      text,
      fmt::format(
          R"({{"store":{{"documentID":"{}","effectiveURL":"file:\/\/\/Users\/u\/settings.tabs-v4.json"}},)"
          R"("arrangement":{{"preset":{{"slot":2}}}},"setID":"{}","tabID":"{}","contentRevision":5,)"
          R"("arrangementGeneration":9}})",
          uuid(1).text(), uuid(2).text(), uuid(3).text()));
  EXPECT_EQ(json::decode<ContentContext>(text), c);
  const RenderContext r{c, uuid(4), 3};
  EXPECT_EQ(json::decode<RenderContext>(json::encodeToString(r)), r);
  const QualifiedItemIdentity q{c.store, ArrangementScope::current(), uuid(2), uuid(3), uuid(8)};
  EXPECT_EQ(json::decode<QualifiedItemIdentity>(json::encodeToString(q)), q);
  EXPECT_THROW(json::decode<ContentContext>(R"({"store":{}})"), DecodingError);
  // A valid id does not rescue the store: text that is no URL makes the decoding throw.
  EXPECT_THROW(json::decode<StoreIdentity>(fmt::format(
                   R"({{"documentID":"{}","effectiveURL":"not a url"}})", uuid(1).text())),
               DecodingError);
}

TEST(ContentContextEquality, CountersTakePartInEqualityAndHashing) {
  // The two contexts differ in their generation alone, so a comparison that left the counter out
  // would call them equal.
  EXPECT_NE(context(1), context(2));
  EXPECT_EQ(context(1), context(1));
  std::unordered_set<ContentContext> set{context(1), context(1), context(2)};
  // Three contexts go in and two remain, since equal ones must also hash alike to collapse into
  // one entry.
  EXPECT_EQ(set.size(), 2u);
  std::unordered_set<RenderContext> renders{RenderContext{context(), uuid(4), 1},
                                            RenderContext{context(), uuid(4), 1}};
  EXPECT_EQ(renders.size(), 1u);
}

}  // namespace
}  // namespace vidoduro
