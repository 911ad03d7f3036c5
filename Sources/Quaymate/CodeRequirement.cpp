/*
 * Turns requirement text into a tree of clauses and tests a code identity against it. tokenize
 * splits the whole text first, a recursive-descent parser builds the tree from the tokens, and
 * evaluate walks it. Unreadable text throws during parsing, with a byte offset; evaluation only
 * answers true or false. The parsed tree is held as const, so copies of a requirement share it.
 */
#include "Quaymate/CodeRequirement.hpp"

#include <cctype>
#include <variant>

namespace quaymate {

// anyOf and allOf have at least two children, negation exactly one, the other kinds none. key
// holds an entitlement name or the part of a certificate field after "field."; value holds the
// text to compare with.
struct CodeRequirement::Node {
  enum class Op {
    anyOf,
    allOf,
    negation,
    anchorApple,
    anchorAppleGeneric,
    identifier,
    entitlementExists,
    entitlementEquals,
    leafFieldExists,
    leafSubjectEquals,
    alwaysFalse
  };
  // A node whose kind was never set matches nothing.
  Op op = Op::alwaysFalse;
  std::string key, value;
  std::vector<std::shared_ptr<const Node>> children;
};

namespace {

using Node = CodeRequirement::Node;
using Op = Node::Op;

// text is filled only for words and quoted texts; offset is the byte where the token starts, for
// error messages.
struct Token {
  enum class Kind { word, text, open, close, openBracket, closeBracket, equals, bang, end };
  Kind kind = Kind::end;
  std::string text;
  std::size_t offset = 0;
};

std::vector<Token> tokenize(std::string_view source) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  // Reports i as it stands when called: for a text that is never closed that is the end of the
  // source, not its opening quotation mark.
  auto fail = [&](const std::string& what) {
    throw RequirementSyntaxError("unreadable code requirement at offset " + std::to_string(i) +
                                 ": " + what);
  };
  while (i < source.size()) {
    const char c = source[i];
    // The cast matters: isspace is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
      continue;
    }
    Token token;
    token.offset = i;
    switch (c) {
      case '(':
        token.kind = Token::Kind::open;
        ++i;
        break;
      case ')':
        token.kind = Token::Kind::close;
        ++i;
        break;
      case '[':
        token.kind = Token::Kind::openBracket;
        ++i;
        break;
      case ']':
        token.kind = Token::Kind::closeBracket;
        ++i;
        break;
      case '=':
        token.kind = Token::Kind::equals;
        ++i;
        break;
      case '!':
        token.kind = Token::Kind::bang;
        ++i;
        break;
      // The token keeps the content without quotation marks or escaping backslashes: "a\"b"
      // becomes a"b. Being a text and not a word, a quoted "and" is never taken for the joining
      // word.
      case '"': {
        token.kind = Token::Kind::text;
        ++i;
        bool closed = false;
        while (i < source.size()) {
          const char d = source[i++];
          if (d == '\\') {
            if (i >= source.size()) fail("a text ends in a backslash");
            token.text.push_back(source[i++]);
          } else if (d == '"') {
            closed = true;
            break;
          } else {
            token.text.push_back(d);
          }
        }
        if (!closed) fail("a text is not closed");
        break;
      }
      default: {
        // Dots and hyphens count as word characters, so com.example.my-app or field.1.2.3 stays
        // one token. The star has no special meaning later: evaluate compares it like any other
        // character.
        const auto isWordChar = [](char d) {
          return std::isalnum(static_cast<unsigned char>(d)) || d == '.' || d == '-' || d == '_' ||
                 d == '*';
        };
        // Once this passes, the loop below takes at least one character, so the outer loop always
        // moves on.
        if (!isWordChar(c)) fail(std::string("unexpected character '") + c + "'");
        token.kind = Token::Kind::word;
        while (i < source.size() && isWordChar(source[i])) token.text.push_back(source[i++]);
      }
    }
    tokens.push_back(std::move(token));
  }
  // The list always ends in one end token, so the parser can look at its current token even for an
  // empty source.
  Token end;
  end.offset = source.size();
  tokens.push_back(end);
  return tokens;
}

// Each precedence level has its own method: expression reads "or", conjunction "and", factor a
// single clause, a negation or a group. A or B and C thus becomes anyOf(A, allOf(B, C)).
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  std::shared_ptr<const Node> parseAll() {
    auto node = expression();
    // Without this check a valid start followed by leftovers, such as a stray closing parenthesis,
    // would be accepted.
    if (peek().kind != Token::Kind::end) fail("the end of the requirement");
    return node;
  }

 private:
  const Token& peek() const { return tokens_[position_]; }
  // Never steps past the end token, which keeps position_ a valid index however often this is
  // called.
  Token next() { return tokens_[position_ < tokens_.size() - 1 ? position_++ : position_]; }
  bool isWord(std::string_view word) const {
    return peek().kind == Token::Kind::word && peek().text == word;
  }
  [[noreturn]] void fail(const std::string& expected) const {
    throw RequirementSyntaxError("unreadable code requirement at offset " +
                                 std::to_string(peek().offset) + ": expected " + expected);
  }
  void expect(Token::Kind kind, const std::string& what) {
    if (peek().kind != kind) fail(what);
    next();
  }
  void expectWord(std::string_view word) {
    if (!isWord(word)) fail("\"" + std::string(word) + "\"");
    next();
  }
  // Takes any bare word, even one that is a keyword elsewhere: identifier and reads "and" as the
  // value.
  std::string value() {
    if (peek().kind != Token::Kind::text && peek().kind != Token::Kind::word) fail("a text");
    return next().text;
  }

  std::shared_ptr<const Node> expression() {
    auto first = conjunction();
    // A lone operand is returned as it is. A chain such as A or B or C becomes one node with three
    // children, so long chains do not deepen the tree.
    if (!isWord("or")) return first;
    auto node = std::make_shared<Node>();
    node->op = Op::anyOf;
    node->children.push_back(first);
    while (isWord("or")) {
      next();
      node->children.push_back(conjunction());
    }
    return node;
  }

  std::shared_ptr<const Node> conjunction() {
    auto first = factor();
    if (!isWord("and")) return first;
    auto node = std::make_shared<Node>();
    node->op = Op::allOf;
    node->children.push_back(first);
    while (isWord("and")) {
      next();
      node->children.push_back(factor());
    }
    return node;
  }

  // One level deeper for the lifetime of the object.
  struct Nesting {
    // Must be created before the opening token is consumed, so that the offset names the token
    // that goes too deep. With a limit of 64 the 65th open level throws. The limit also bounds the
    // recursion of evaluate.
    explicit Nesting(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > CodeRequirement::maxNesting)
        throw RequirementSyntaxError("unreadable code requirement at offset " +
                                     std::to_string(parser_.peek().offset) + ": nested more than " +
                                     std::to_string(CodeRequirement::maxNesting) + " deep");
    }
    ~Nesting() { --parser_.depth_; }
    Parser& parser_;
  };

  std::shared_ptr<const Node> factor() {
    auto node = std::make_shared<Node>();
    // Negation covers only the next factor: !A and B means (!A) and B.
    if (peek().kind == Token::Kind::bang) {
      Nesting nesting(*this);
      next();
      node->op = Op::negation;
      node->children.push_back(factor());
      return node;
    }
    if (peek().kind == Token::Kind::open) {
      Nesting nesting(*this);
      next();
      auto inner = expression();
      expect(Token::Kind::close, "\")\"");
      // Parentheses leave no node of their own; they only shape the tree.
      return inner;
    }
    if (isWord("anchor")) {
      next();
      expectWord("apple");
      node->op = Op::anchorApple;
      if (isWord("generic")) {
        next();
        node->op = Op::anchorAppleGeneric;
      }
      return node;
    }
    if (isWord("identifier")) {
      next();
      // The equals sign is optional and leaves no trace in the node.
      if (peek().kind == Token::Kind::equals) next();
      node->op = Op::identifier;
      node->value = value();
      return node;
    }
    if (isWord("entitlement")) {
      next();
      expect(Token::Kind::openBracket, "\"[\"");
      node->key = value();
      expect(Token::Kind::closeBracket, "\"]\"");
      if (isWord("exists")) {
        next();
        node->op = Op::entitlementExists;
      } else {
        expect(Token::Kind::equals, "\"exists\" or \"=\"");
        node->op = Op::entitlementEquals;
        node->value = value();
      }
      return node;
    }
    // Any word is accepted as the position, but only "leaf" is looked up in the identity. A clause
    // about another position is still read in full and then becomes alwaysFalse.
    if (isWord("certificate")) {
      next();
      if (peek().kind != Token::Kind::word) fail("a certificate position");
      const std::string position = next().text;
      expect(Token::Kind::openBracket, "\"[\"");
      if (peek().kind != Token::Kind::word) fail("a certificate field");
      const std::string field = next().text;
      expect(Token::Kind::closeBracket, "\"]\"");
      const bool leaf = position == "leaf";
      // A starts-with test; substr(6) below drops the prefix, so field.1.2.3 is stored as 1.2.3.
      if (field.rfind("field.", 0) == 0) {
        expectWord("exists");
        node->op = leaf ? Op::leafFieldExists : Op::alwaysFalse;
        node->key = field.substr(6);
        return node;
      }
      if (field == "subject.OU") {
        expect(Token::Kind::equals, "\"=\"");
        node->op = leaf ? Op::leafSubjectEquals : Op::alwaysFalse;
        node->value = value();
        return node;
      }
      fail("a certificate field of the form field.OID or subject.OU");
    }
    fail("a clause");
  }

  std::vector<Token> tokens_;
  std::size_t position_ = 0;
  int depth_ = 0;
};

// Recursive walk that stops at the first child that settles the answer.
bool evaluate(const Node& node, const CodeIdentity& identity) {
  switch (node.op) {
    case Op::anyOf:
      for (const auto& child : node.children)
        if (evaluate(*child, identity)) return true;
      return false;
    case Op::allOf:
      for (const auto& child : node.children)
        if (!evaluate(*child, identity)) return false;
      return true;
    case Op::negation:
      return !evaluate(*node.children.front(), identity);
    case Op::anchorApple:
      return identity.anchor == "apple";
    case Op::anchorAppleGeneric:
      // The maker's own code is also signed within its developer programme.
      return identity.anchor == "apple generic" || identity.anchor == "apple";
    case Op::identifier:
      return identity.identifier == node.value;
    case Op::entitlementExists:
      return identity.entitlements.find(node.key) != identity.entitlements.end();
    // Holds only for an entitlement stored as a string; one of another type does not match,
    // whatever its content.
    case Op::entitlementEquals: {
      const auto found = identity.entitlements.find(node.key);
      if (found == identity.entitlements.end()) return false;
      const auto* text = std::get_if<std::string>(&found->second.value);
      return text && *text == node.value;
    }
    case Op::leafFieldExists:
      return identity.certificateFields.count(node.key) != 0;
    // An identity without a team never matches, even if the text asked for is empty as well.
    case Op::leafSubjectEquals:
      return !identity.teamIdentifier.empty() && identity.teamIdentifier == node.value;
    case Op::alwaysFalse:
      return false;
  }
  return false;
}

}  // namespace

// The whole text is split before parsing starts, so an unreadable character near the end is
// reported ahead of a grammar error near the beginning.
CodeRequirement CodeRequirement::parse(std::string_view text) {
  CodeRequirement requirement;
  requirement.root_ = Parser(tokenize(text)).parseAll();
  return requirement;
}

// A requirement that did not come from parse has no tree and is satisfied by nothing.
bool CodeRequirement::isSatisfiedBy(const CodeIdentity& identity) const {
  return root_ && evaluate(*root_, identity);
}

}  // namespace quaymate
