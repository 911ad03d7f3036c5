/*
 * Parses JSON bytes into a tree with simdjson and gives typed reads of its values that know where
 * they are. Document::parse fills a tree, reusing one from a per-thread pool when it can, and root
 * hands out the first Decoder. Lookups and iteration make child decoders, which hold a raw copy of
 * a simdjson element and a pointer to their parent; that chain is walked only to build a path,
 * mostly for an error. An object's first lookup records a key signature that lets later ones
 * refuse absent keys quickly. The document and the parent decoders must outlive the children in
 * use.
 */
#include "VidoDuro/Support/JsonDecoder.hpp"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>

namespace vidoduro::json {

namespace dom = simdjson::dom;

// Decoder::repoint copies exactly its 16 bytes of storage.
static_assert(sizeof(dom::element) == 16 && alignof(dom::element) <= alignof(void*));
// Elements go in and out of the byte storage by memcpy, which is defined only for trivially
// copyable types.
static_assert(std::is_trivially_copyable_v<dom::element>);
// keySignature_ is a plain uint64_t member, so its natural alignment has to be enough for the
// atomic_ref placed over it.
static_assert(alignof(std::uint64_t) >= std::atomic_ref<std::uint64_t>::required_alignment);

namespace {

// Copies the element out instead of casting the pointer, since the storage is only bytes and no
// dom::element object lives there.
dom::element elementOf(const unsigned char* storage) {
  dom::element e;
  std::memcpy(static_cast<void*>(&e), storage, sizeof e);
  return e;
}

// Reads a word from any address: key text has no alignment, so a direct pointer cast would be
// undefined.
template <class Word>
Word load(const char* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Keys are short: two overlapping words from the ends compare them, where memcmp would be a call.
bool sameBytes(const char* a, const char* b, std::size_t length) {
  if (length > 16) return std::memcmp(a, b, length) == 0;
  if (length >= 8) {
    // The second word ends at the last byte, so the two cover every length from 8 to 16: for 11
    // they span bytes 0-7 and 3-10, for 16 bytes 0-7 and 8-15. Neither reads past the text.
    return load<std::uint64_t>(a) == load<std::uint64_t>(b) &&
           load<std::uint64_t>(a + length - 8) == load<std::uint64_t>(b + length - 8);
  }
  if (length >= 4) {
    return load<std::uint32_t>(a) == load<std::uint32_t>(b) &&
           load<std::uint32_t>(a + length - 4) == load<std::uint32_t>(b + length - 4);
  }
  // At most three bytes are left here.
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The length test comes first, so text[0] and key[0] are read only when both keys have a byte; two
// empty keys match.
bool sameKey(const char* text, std::size_t length, std::string_view key) {
  // Length and first byte settle nearly every comparison.
  return length == key.size() &&
         (length == 0 || (text[0] == key[0] && sameBytes(text, key.data(), length)));
}

// A parser keeps working buffers between parses and cannot serve two threads at once, hence one
// for each thread. If the allocation throws, the thread's next call tries again.
dom::parser& threadParser() {
  thread_local dom::parser parser = [] {
    dom::parser p;
    // Fixes the depth limit for every later (re)allocation of this parser.
    if (p.allocate(4096, maxNestingDepth) != simdjson::SUCCESS) throw std::bad_alloc();
    return p;
  }();
  return parser;
}

// Gives the shortest text that reads back as the same double, for error messages. That needs at
// most 24 characters, so the buffer cannot run out and ec is not checked.
std::string formatNumber(double d) {
  char buffer[40];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
  return std::string(buffer, end);
}

}  // namespace

// ---- Context

void Context::set(std::string key, std::any value) {
  for (auto& entry : entries_) {
    if (entry.first == key) {
      entry.second = std::move(value);
      return;
    }
  }
  // Reached only when no entry has this key, so a context holds each key once.
  entries_.emplace_back(std::move(key), std::move(value));
}

// The nearest context wins: an entry here hides one with the same key in a parent. The pointer
// refers into entries_, so a later set on the context that holds it may invalidate it.
const std::any* Context::find(std::string_view key) const {
  for (const Context* c = this; c; c = c->parent_) {
    for (const auto& entry : c->entries_) {
      if (entry.first == key) return &entry.second;
    }
  }
  return nullptr;
}

// ---- Document

struct Document::Impl {
  // Elements point back at this object, so it must stay at one address. Moving a Document moves
  // only the owning pointer, and decoders made before the move remain valid.
  dom::document doc;
  // Refers into doc, and is stale as soon as doc is parsed into again until parse sets it anew.
  dom::element root;
};

namespace {

// Small documents (every protocol message) reuse the trees of earlier ones on the same thread
// instead of allocating a new tape each time; large ones are let go so memory is returned.
constexpr std::size_t recycledCapacityLimit = 64 * 1024;
constexpr std::size_t recycledCount = 4;

// Being thread-local, the pool needs no lock. A tree joins the pool of the thread that destroys
// its document, which may differ from the one that parsed it.
std::vector<std::unique_ptr<Document::Impl>>& recycled() {
  thread_local std::vector<std::unique_ptr<Document::Impl>> pool;
  return pool;
}

}  // namespace

void Document::Deleter::operator()(Impl* impl) const noexcept {
  // Ownership is taken first, so each path that does not move the tree into the pool frees it.
  std::unique_ptr<Impl> owned(impl);
  if (owned->doc.capacity() > recycledCapacityLimit) return;
  auto& pool = recycled();
  if (pool.size() < recycledCount) pool.push_back(std::move(owned));
}

Document::Document(std::unique_ptr<Impl, Deleter> impl) : impl_(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
Document::~Document() = default;

Document Document::parse(std::string_view bytes) {
  // A UTF-8 byte order mark before the text is skipped (the JSON text may or may not have one):
  // editors put one before files people edit by hand, and such a file is still the same document.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Tested after the mark is removed, so input made of nothing but a byte order mark is also
  // reported as empty.
  if (bytes.empty()) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                        "the data is not valid JSON: it is empty");
  }
  // Held with the pooling deleter from the start, so a failed parse also returns its tree to the
  // pool or frees it.
  std::unique_ptr<Impl, Deleter> impl;
  if (auto& pool = recycled(); !pool.empty() && bytes.size() <= recycledCapacityLimit) {
    // The pool's own pointers use the default deleter; release hands the tree over, and the null
    // left behind is then popped.
    impl.reset(pool.back().release());
    pool.pop_back();
  } else {
    impl.reset(new Impl);
  }
  // The final true lets simdjson copy the input into a padded buffer, because it reads beyond the
  // end. Callers need no padding, and their bytes need not outlive this call: strings are kept in
  // the document.
  auto result = threadParser().parse_into_document(
      impl->doc, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true);
  if (result.error() != simdjson::SUCCESS) {
    std::string detail = result.error() == simdjson::DEPTH_ERROR
                             ? "it nests deeper than " + std::to_string(maxNestingDepth) + " levels"
                             : std::string(simdjson::error_message(result.error()));
    throw DecodingError(DecodingError::Kind::dataCorrupted, {},
                        "the data is not valid JSON: " + detail);
  }
  impl->root = result.value_unsafe();
  return Document(std::move(impl));
}

Decoder Document::root(const Context* context) const {
  Decoder d;
  // isRoot_ and parent_ keep their defaults, which is what ends the path walk at this decoder.
  d.repoint(&impl_->root);
  d.context_ = context;
  return d;
}

// ---- Decoder: kinds and paths

Decoder::Kind Decoder::kind() const noexcept {
  switch (elementOf(element_).type()) {
    case dom::element_type::ARRAY:
      return Kind::array;
    case dom::element_type::OBJECT:
      return Kind::object;
    case dom::element_type::INT64:
      return Kind::signedInteger;
    case dom::element_type::UINT64:
      return Kind::unsignedInteger;
    case dom::element_type::DOUBLE:
      // Any number simdjson stores as a double, so 3.0 is a number here although the integer reads
      // accept it.
      return Kind::number;
    case dom::element_type::STRING:
      return Kind::string;
    case dom::element_type::BOOL:
      return Kind::boolean;
    case dom::element_type::NULL_VALUE:
      return Kind::null;
  }
  return Kind::null;
}

std::string_view Decoder::kindName(Kind kind) noexcept {
  switch (kind) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return "a boolean";
    case Kind::signedInteger:
    case Kind::unsignedInteger:
      return "an integer";
    case Kind::number:
      return "a number";
    case Kind::string:
      return "a string";
    case Kind::array:
      return "an array";
    case Kind::object:
      return "an object";
  }
  return "?";
}

// Climbs from this value to the root, then reverses: for the 1 in {"a":[{"b":1}]} it collects b,
// 0, a and returns a, 0, b. Every parent on the way must still be alive.
CodingPath Decoder::codingPath() const {
  CodingPath path;
  for (const Decoder* d = this; d && !d->isRoot_; d = d->parent_) {
    if (d->index_ >= 0)
      path.emplace_back(d->index_);
    else
      path.emplace_back(d->key_);
  }
  std::reverse(path.begin(), path.end());
  return path;
}

std::string Decoder::pathText() const { return vidoduro::pathText(codingPath()); }

void Decoder::fail(DecodingError::Kind kind, std::string description) const {
  throw DecodingError(kind, codingPath(), std::move(description));
}

void Decoder::dataCorrupted(std::string description) const {
  fail(DecodingError::Kind::dataCorrupted, std::move(description));
}

void Decoder::typeMismatch(std::string_view expected) const {
  fail(DecodingError::Kind::typeMismatch,
       "expected " + std::string(expected) + " but found " + std::string(kindName(kind())));
}

// The path ends with the missing key itself, added by hand because no member decoder exists to
// supply it.
void Decoder::keyNotFound(std::string_view key) const {
  CodingPath path = codingPath();
  path.emplace_back(key);
  throw DecodingError(DecodingError::Kind::keyNotFound, std::move(path),
                      "no value for the key \"" + std::string(key) + "\"");
}

// ---- objects

bool Decoder::findMember(std::string_view key, Decoder& out) const {
  dom::object object;
  if (elementOf(element_).get(object) != simdjson::SUCCESS) typeMismatch("an object");
  // Most lookups are for keys the object does not have: once its signature is taken, a key whose
  // bit is clear is known absent without reading a member.
  std::atomic_ref<std::uint64_t> cached(keySignature_);
  // Relaxed order is enough: threads sharing this decoder compute the same signature from the same
  // members, and no other data is published through it.
  std::uint64_t signature = cached.load(std::memory_order_relaxed);
  // A clear bit proves absence, but a set bit may belong to another key, so the members are still
  // compared.
  if (signature != 0 && !(signature & std::uint64_t{1} << keyBit(key))) return false;
  const char* found = nullptr;
  dom::element value;
  if (signature == 0) {
    // The first lookup walks every member, to take the signature; the first match is the member.
    signature = signatureTaken;
    // Goes on after a match, because a signature missing later keys would make them look absent.
    // The test of found keeps the first of duplicate keys: {"a":1,"a":2} gives 1.
    for (auto field = object.begin(), end = object.end(); field != end; ++field) {
      const std::size_t length = field.key_length();
      const char* text = field.key_c_str();
      signature |= std::uint64_t{1} << keyBit(std::string_view(text, length));
      if (!found && sameKey(text, length, key)) {
        found = text;
        value = field.value();
      }
    }
    // The top bit makes this nonzero even for {}, so an empty object is not taken for one whose
    // signature is still to be built.
    cached.store(signature, std::memory_order_relaxed);
  } else {
    // May stop at the first match, which is the same member the full walk would choose.
    for (auto field = object.begin(), end = object.end(); field != end; ++field) {
      const char* text = field.key_c_str();
      if (sameKey(text, field.key_length(), key)) {
        found = text;
        value = field.value();
        break;
      }
    }
  }
  if (!found) return false;
  out.repoint(&value);
  out.parent_ = this;
  // Views the document's copy of the key, not the caller's, so the argument may be a temporary.
  out.key_ = std::string_view(found, key.size());
  out.index_ = -1;
  out.isRoot_ = false;
  out.context_ = context_;
  return true;
}

std::vector<std::string_view> Decoder::keys() const {
  dom::object object;
  if (elementOf(element_).get(object) != simdjson::SUCCESS) typeMismatch("an object");
  std::vector<std::string_view> out;
  out.reserve(object.size());
  for (dom::key_value_pair field : object) out.push_back(field.key);
  return out;
}

Decoder Decoder::nested(std::string_view key) const& {
  // The copy returned has this decoder as its parent, not the local one inside withMember, so it
  // stays usable after the call.
  return withMember(key, [](const Decoder& member) { return member; });
}

void Decoder::forEachMemberImpl(void* fn, MemberFn call) const {
  dom::object object;
  if (elementOf(element_).get(object) != simdjson::SUCCESS) typeMismatch("an object");
  // One decoder serves all members, and repoint clears the signature so that one object's keys are
  // not tested against another's. The callback must not keep decoders made from it, as their
  // parent changes with the next member.
  Decoder member;
  member.parent_ = this;
  member.isRoot_ = false;
  member.context_ = context_;
  for (dom::key_value_pair field : object) {
    member.repoint(&field.value);
    member.key_ = field.key;
    call(fn, field.key, member);
  }
}

// ---- arrays

std::size_t Decoder::count() const {
  dom::array array;
  if (elementOf(element_).get(array) != simdjson::SUCCESS) typeMismatch("an array");
  return array.size();
}

void Decoder::forEachElementImpl(void* fn, ElementFn call) const {
  dom::array array;
  if (elementOf(element_).get(array) != simdjson::SUCCESS) typeMismatch("an array");
  Decoder element;
  element.parent_ = this;
  element.isRoot_ = false;
  element.context_ = context_;
  std::int64_t index = 0;
  for (dom::element value : array) {
    element.repoint(&value);
    // A index of 0 or more marks a list element in codingPath; key_ stays empty.
    element.index_ = index++;
    call(fn, element);
  }
}

// ---- scalars

bool Decoder::boolValue() const {
  bool b;
  if (elementOf(element_).get(b) != simdjson::SUCCESS) typeMismatch("a boolean");
  return b;
}

std::int64_t Decoder::int64Value() const {
  const dom::element e = elementOf(element_);
  switch (e.type()) {
    case dom::element_type::INT64:
      return e.get_int64().value_unsafe();
    // simdjson uses this kind only for integers above the signed range, so none of them can fit.
    case dom::element_type::UINT64:
      dataCorrupted("number " + std::to_string(e.get_uint64().value_unsafe()) +
                    " does not fit in a 64-bit signed integer");
    // Accepts 3.0 as 3 and 1e3 as 1000, and refuses 3.5. The range is checked before the cast,
    // which is undefined for values outside it.
    case dom::element_type::DOUBLE: {
      const double d = e.get_double().value_unsafe();
      // 2^63 is exactly representable; anything below it that is integral fits.
      if (d == std::trunc(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) {
        return static_cast<std::int64_t>(d);
      }
      dataCorrupted("number " + formatNumber(d) + " is not an integer that fits in 64 bits");
    }
    default:
      typeMismatch("an integer");
  }
}

std::uint64_t Decoder::uint64Value() const {
  const dom::element e = elementOf(element_);
  switch (e.type()) {
    case dom::element_type::UINT64:
      return e.get_uint64().value_unsafe();
    case dom::element_type::INT64: {
      const std::int64_t v = e.get_int64().value_unsafe();
      if (v < 0)
        dataCorrupted("number " + std::to_string(v) + " does not fit in an unsigned integer");
      return static_cast<std::uint64_t>(v);
    }
    case dom::element_type::DOUBLE: {
      const double d = e.get_double().value_unsafe();
      // The bound is 2^64, excluded because the largest uint64 is one less. -0.0 passes d >= 0 and
      // gives 0.
      if (d == std::trunc(d) && d >= 0 && d < 18446744073709551616.0)
        return static_cast<std::uint64_t>(d);
      dataCorrupted("number " + formatNumber(d) +
                    " is not an unsigned integer that fits in 64 bits");
    }
    default:
      typeMismatch("an unsigned integer");
  }
}

double Decoder::doubleValue() const {
  const dom::element e = elementOf(element_);
  switch (e.type()) {
    case dom::element_type::DOUBLE:
      return e.get_double().value_unsafe();
    case dom::element_type::INT64:
      // Integers beyond 2^53 in size may round: 9007199254740993 becomes 9007199254740992.
      return static_cast<double>(e.get_int64().value_unsafe());
    case dom::element_type::UINT64:
      return static_cast<double>(e.get_uint64().value_unsafe());
    default:
      typeMismatch("a number");
  }
}

float Decoder::floatValue() const {
  const double d = doubleValue();
  // Checked before the cast, so 1e39 fails instead of overflowing. Lost precision is accepted: 0.1
  // becomes the nearest float.
  if (std::isfinite(d) && std::fabs(d) > FLT_MAX) {
    dataCorrupted("number " + formatNumber(d) + " does not fit in a float");
  }
  return static_cast<float>(d);
}

std::string_view Decoder::stringView() const {
  std::string_view s;
  if (elementOf(element_).get(s) != simdjson::SUCCESS) typeMismatch("a string");
  return s;
}

}  // namespace vidoduro::json
