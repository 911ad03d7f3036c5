/*
 * Converts bytes, UUIDs, plane geometry, free-form values and enum-like cases between JSON and C++
 * types. Decoding reads through a Decoder and reports bad input through that same Decoder, while
 * encoding builds a Value. Larger shapes reuse smaller ones: a rectangle is a point and a size,
 * and each of those is a pair of numbers. The decoders rely on dataCorrupted, fail and
 * typeMismatch not returning, since the code after them assumes good input.
 */
#include "VidoDuro/Support/JsonCoding.hpp"

#include "VidoDuro/Support/Base64.hpp"

namespace vidoduro::json {

Bytes Coding<Bytes>::decode(const Decoder& in) {
  if (auto bytes = base64::decode(in.stringView())) return std::move(*bytes);
  in.dataCorrupted("the text is not valid Base64");
}

Value Coding<Bytes>::encode(const Bytes& value) { return Value(base64::encode(value)); }

Uuid Coding<Uuid>::decode(const Decoder& in) {
  if (auto uuid = Uuid::parse(in.stringView())) return *uuid;
  in.dataCorrupted("attempted to decode a UUID from the invalid text \"" + std::string(in.stringView()) + "\"");
}

// Copies the tree recursively, so its depth follows the nesting of the input. Integers keep their
// own branches instead of passing through double, which can't hold every whole number above 2^53.
Value Coding<Value>::decode(const Decoder& in) {
  switch (in.kind()) {
    case Decoder::Kind::null:
      return Value();
    case Decoder::Kind::boolean:
      return Value(in.boolValue());
    case Decoder::Kind::signedInteger:
      return Value(static_cast<long long>(in.int64Value()));
    case Decoder::Kind::unsignedInteger:
      return Value(static_cast<unsigned long long>(in.uint64Value()));
    case Decoder::Kind::number:
      return Value(in.doubleValue());
    case Decoder::Kind::string:
      return Value(in.stringValue());
    case Decoder::Kind::array: {
      Value::Array out;
      out.reserve(in.count());
      in.forEachElement([&](const Decoder& element) { out.push_back(decode(element)); });
      return Value(std::move(out));
    }
    case Decoder::Kind::object: {
      Value::Object out;
      in.forEachMember([&](std::string_view key, const Decoder& member) {
        // Members are appended in the order they are visited, with no search for an equal key.
        out.emplace_back(std::string(key), decode(member));
      });
      return Value(std::move(out));
    }
  }
  return Value();
}

Value Coding<Uuid>::encode(const Uuid& value) {
  char text[Uuid::textLength];
  value.writeText(text);
  // The length is passed explicitly, so the text needs no terminating zero.
  return Value(std::string_view(text, sizeof text));
}

namespace {
// A pair of numbers [a, b].
std::pair<double, double> decodePair(const Decoder& in) {
  // Must come before the loop: `values` has room for two numbers, and the index is not checked
  // there.
  if (in.count() != 2) in.dataCorrupted("expected an array of two numbers");
  double values[2];
  std::size_t i = 0;
  in.forEachElement([&](const Decoder& element) { values[i++] = element.doubleValue(); });
  return {values[0], values[1]};
}

Value encodePair(double a, double b) {
  Value::Array out;
  out.reserve(2);
  out.emplace_back(a);
  out.emplace_back(b);
  return Value(std::move(out));
}
}  // namespace

Point Coding<Point>::decode(const Decoder& in) {
  auto [x, y] = decodePair(in);
  return Point{x, y};
}

Value Coding<Point>::encode(const Point& value) { return encodePair(value.x, value.y); }

Size Coding<Size>::decode(const Decoder& in) {
  auto [w, h] = decodePair(in);
  return Size{w, h};
}

Value Coding<Size>::encode(const Size& value) { return encodePair(value.width, value.height); }

Rect Coding<Rect>::decode(const Decoder& in) {
  if (in.count() != 2) in.dataCorrupted("expected a rectangle [[x, y], [width, height]]");
  Rect rect{};
  std::size_t i = 0;
  in.forEachElement([&](const Decoder& element) {
    // Position alone tells the parts apart: the first element is the origin, the second the size.
    if (i++ == 0) rect.origin = Coding<Point>::decode(element);
    else rect.size = Coding<Size>::decode(element);
  });
  return rect;
}

Value Coding<Rect>::encode(const Rect& value) {
  Value::Array out;
  out.reserve(2);
  out.push_back(Coding<Point>::encode(value.origin));
  out.push_back(Coding<Size>::encode(value.size));
  return Value(std::move(out));
}

// Finds the one member whose key is a known case and returns its index in `caseNames` with its
// payload. With the names keep and drop, {"drop": {}} gives index 1. Unknown keys are passed over,
// so they neither select a case nor cause a failure.
CaseKey decodeCaseKey(const Decoder& in, std::span<const std::string_view> caseNames) {
  std::optional<CaseKey> found;
  bool several = false;
  in.forEachMember([&](std::string_view key, const Decoder& value) {
    for (std::size_t i = 0; i < caseNames.size(); ++i) {
      if (caseNames[i] != key) continue;
      // A second known key is only noted here; the first match stays in `found`, and the check
      // after the loop refuses the whole object.
      if (found) several = true;
      else found.emplace(CaseKey{i, value});
      break;
    }
  });
  if (!found || several) in.fail(DecodingError::Kind::typeMismatch, std::string(invalidCaseKeysMessage));
  // A case's values are always an object, {} for a case without any: so a case that reads nothing
  // from its payload still refuses {"keep": 5}.
  if (found->payload.kind() != Decoder::Kind::object) found->payload.typeMismatch("an object");
  return *found;
}

// The counterpart of decodeCaseKey, which accepts the result only if `payload` is an object, so a
// case without values needs {} here.
Value encodeCase(std::string_view caseName, Value payload) {
  Value out = Value::object();
  out.set(caseName, std::move(payload));
  return out;
}

}  // namespace vidoduro::json
