/*
 * Encodes the same nested record along two routes and checks that both give identical text, or
 * fail with an identical message. encodeMembers is a template over the kind of members it writes
 * to, so one body serves both: streamed hands it a StreamMembers inside writeObject, while viaTree
 * builds a value with treeOf and passes that to write. The tests compare the two results under
 * several writer options, so a change to one route shows up as a difference from the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "VidoDuro/Support/DecodingError.hpp"
#include "VidoDuro/Support/JsonMembers.hpp"

namespace vidoduro::json {
namespace {

// A value encoding itself through either kind of members, with keys given out of order, borrowed
// and copied texts, nested objects and lists.
struct Node {
  std::string name;
  std::optional<std::string> note;
  double weight = 1;
  std::vector<Node> children;
  std::optional<std::vector<Node>> extra;
  int wide = 0;  // this many more members, given in descending key order

  template <class Members>
  void encodeMembers(Members& out) const {
    out.field("name", name);
    out.add("weight", weight);
    out.fieldIfPresent("note", note);
    // Counts down, so wide = 3 gives k1002, k1001, k1000, the reverse of sorted order. wide must
    // not exceed the 400 texts that keys() holds.
    for (int i = wide; i-- > 0;) out.add(std::string_view(keys()[i]), Value(i));
    out.list("children", children, [](const Node& n, auto& m) { n.encodeMembers(m); });
    out.listIfPresent("extra", extra, [](const Node& n, auto& m) { n.encodeMembers(m); });
    // The text is a temporary that is gone after this statement, so members that hold entries back
    // must not keep a mere view of it. Its quotes and slash in the key also need escaping in some
    // forms.
    out.text("copied/text", std::string("made \"here\" ") + std::to_string(children.size()));
    out.object("meta", [this](auto& m) {
      m.add("count", static_cast<std::uint64_t>(children.size()));
      m.addIfPresent("note", note);
      m.object("empty", [](auto&) {});
    });
    // Sorts before the other keys here, so a sorted form has to move the last member given to the
    // front.
    out.add("a first key last", Value::array());
  }

  static const std::vector<std::string>& keys() {
    // Built once and never changed, so views of these texts stay valid while members are pending.
    static const std::vector<std::string> k = [] {
      std::vector<std::string> out;
      for (int i = 0; i < 400; ++i) out.push_back("k" + std::to_string(1000 + i));
      return out;
    }();
    return k;
  }
};

std::string streamed(const Node& n, const WriterOptions& options) {
  return writeObject([&n](StreamMembers& m) { n.encodeMembers(m); }, options);
}

std::string viaTree(const Node& n, const WriterOptions& options) { return write(treeOf(n), options); }

TEST(JsonMembers, AStreamWritesTheBytesOfTheTreeInEveryForm) {
  Node leaf{"leaf \xff ill-formed", std::nullopt, 0.5, {}, std::nullopt, 0};
  // Here extra is present but empty, whereas in leaf it is absent; the two routes must treat both
  // cases alike.
  Node withNote{"caf\u00e9 / slash", "a note\nwith a newline", -0.0,
                {leaf, leaf},        std::vector<Node>{},      0};
  // More members than an object sorts without a buffer, and more entries than the stream first
  // holds, pending while entries above them come and go.
  Node wide{"wide", std::nullopt, 3, {withNote, leaf}, std::vector<Node>{leaf}, 300};
  Node deep{"top",
            "n",
            2,
            {wide, withNote, Node{"mid", std::nullopt, 1, {wide}, std::nullopt, 40}},
            std::nullopt,
            5};
  const struct {
    const char* name;
    const Node& node;
  } cases[] = {{"leaf", leaf}, {"with note", withNote}, {"wide", wide}, {"deep", deep}};
  const struct {
    const char* name;
    const WriterOptions& options;
  } forms[] = {{"protocol", WriterOptions::protocol},
               {"settings", WriterOptions::settings},
               {"export", WriterOptions::exportDocument},
               {"journal", WriterOptions::journal},
               {"backup", WriterOptions::backupPayload}};
  for (const auto& c : cases) {
    for (const auto& f : forms) {
      SCOPED_TRACE(std::string(c.name) + " in the " + f.name + " form");
      EXPECT_EQ(streamed(c.node, f.options), viaTree(c.node, f.options));
    }
  }
  // An object without members stays on one line even in the indented form.
  EXPECT_EQ(writeObject([](StreamMembers&) {}, WriterOptions::settings), "{}");
}

TEST(JsonMembers, ANonFiniteNumberFailsBothWaysNamingTheSamePlace) {
  Node bad{"bad", std::nullopt, std::numeric_limits<double>::quiet_NaN(), {}, std::nullopt, 0};
  // The path in the message follows this nesting: children[1] is "mid", its children[0] is bad,
  // and weight holds the NaN.
  Node top{"top",
           std::nullopt,
           1,
           {Node{"ok"}, Node{"mid", std::nullopt, 1, {bad}, std::nullopt, 0}},
           std::nullopt,
           3};
  for (const WriterOptions* options : {&WriterOptions::protocol, &WriterOptions::settings}) {
    // Both start empty, so a route that does not throw fails the comparison with the expected
    // message below.
    std::string fromTree, fromStream;
    try {
      viaTree(top, *options);
    } catch (const EncodingError& e) {
      fromTree = e.what();
    }
    try {
      streamed(top, *options);
    } catch (const EncodingError& e) {
      fromStream = e.what();
    }
    EXPECT_EQ(fromTree, "cannot write a non-finite number (NaN) at children[1].children[0].weight");
    EXPECT_EQ(fromStream, fromTree);
  }
}

}  // namespace
}  // namespace vidoduro::json
