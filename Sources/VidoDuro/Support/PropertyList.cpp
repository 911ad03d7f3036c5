#include "VidoDuro/Support/PropertyList.hpp"

#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "VidoDuro/Support/Base64.hpp"
#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro::PropertyList {
namespace {

// Seconds from 1970 to the property-list epoch, 1 January 2001.
constexpr double referenceDate = 978307200;
constexpr std::string_view binaryMagic = "bplist00";

[[noreturn]] void refuse(const char* why) { throw ParseError(why); }

constexpr const char* notAPropertyList = "The data is not a property list.";
constexpr const char* tooDeep = "The property list is nested too deeply.";
constexpr const char* tooLarge = "The property list is too large.";
constexpr const char* notUtf8 = "The property list holds text that is not UTF-8.";

// ---- the checks before libplist

std::uint64_t readBigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < width; ++i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Walks the object graph of a binary list from its top object without recursion, remembering for
// every object the depth and size of the tree it expands to. Refuses what libplist could not read
// with bounded recursion and memory; leaves finer faults to libplist.
void checkBinary(std::string_view bytes) {
  constexpr std::size_t trailerSize = 32;
  if (bytes.size() < binaryMagic.size() + trailerSize) refuse(notAPropertyList);
  const std::size_t trailer = bytes.size() - trailerSize;
  const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
  const std::size_t refSize = static_cast<unsigned char>(bytes[trailer + 7]);
  const std::uint64_t objectCount = readBigEndian(bytes, trailer + 8, 8);
  const std::uint64_t top = readBigEndian(bytes, trailer + 16, 8);
  const std::uint64_t table = readBigEndian(bytes, trailer + 24, 8);
  if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) refuse(notAPropertyList);
  if (objectCount == 0 || top >= objectCount || table < binaryMagic.size() || table > trailer ||
      objectCount > (trailer - table) / offsetSize)
    refuse(notAPropertyList);

  const auto offsetOf = [&](std::uint64_t object) -> std::size_t {
    const std::uint64_t offset = readBigEndian(bytes, table + object * offsetSize, offsetSize);
    if (offset < binaryMagic.size() || offset >= table) refuse(notAPropertyList);
    return static_cast<std::size_t>(offset);
  };
  // The objects a container refers to: where its references start and how many there are.
  struct Children {
    std::size_t first = 0;
    std::uint64_t count = 0;
    std::uint64_t keys = 0;  // the first `keys` references of a dictionary name its keys
  };
  // The length field of an object: the marker's low nibble, or an integer object after it.
  const auto lengthOf = [&](std::size_t offset, std::size_t& at) -> std::uint64_t {
    std::uint64_t count = static_cast<unsigned char>(bytes[offset]) & 0xF;
    at = offset + 1;
    if (count == 0xF) {
      if (at >= table) refuse(notAPropertyList);
      const auto sizeMarker = static_cast<unsigned char>(bytes[at]);
      const std::size_t width = std::size_t{1} << (sizeMarker & 0xF);
      if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0xF) > 3 || width > table - at - 1)
        refuse(notAPropertyList);
      count = readBigEndian(bytes, at + 1, width);
      at += 1 + width;
    }
    return count;
  };
  // A dictionary key holding a NUL character: the library aborts when it is read.
  const auto keyHoldsNul = [&](std::size_t offset) {
    const unsigned type = static_cast<unsigned char>(bytes[offset]) >> 4;
    if (type != 0x5 && type != 0x6 && type != 0x7) return false;  // ASCII, UTF-16, UTF-8 texts
    std::size_t at = 0;
    const std::uint64_t count = lengthOf(offset, at);
    const std::size_t unit = type == 0x6 ? 2 : 1;
    const std::uint64_t available = (table - at) / unit;
    for (std::uint64_t i = 0; i < std::min(count, available); ++i) {
      const std::size_t position = at + static_cast<std::size_t>(i) * unit;
      if (bytes[position] == '\0' && (unit == 1 || bytes[position + 1] == '\0')) return true;
    }
    return false;
  };
  const auto childrenOf = [&](std::size_t offset) -> std::optional<Children> {
    const auto marker = static_cast<unsigned char>(bytes[offset]);
    const unsigned type = marker >> 4;
    if (type != 0xA && type != 0xC && type != 0xD) return std::nullopt;  // not a container
    std::size_t at = 0;
    const std::uint64_t count = lengthOf(offset, at);
    const std::uint64_t references = type == 0xD ? 2 : 1;
    if (count > (table - at) / refSize / references) refuse(notAPropertyList);
    return Children{at, count * references, type == 0xD ? count : 0};
  };

  enum : std::uint8_t { unseen, open, done };
  std::vector<std::uint8_t> state(objectCount, unseen);
  std::vector<std::uint32_t> depth(objectCount, 0);  // levels of containers below and including it
  std::vector<std::uint64_t> size(objectCount, 0);   // values it expands to, itself included
  std::vector<bool> keyChecked(objectCount, false);

  struct Frame {
    std::uint64_t object;
    std::optional<Children> container;
    std::uint64_t next = 0;
    std::uint64_t count() const { return container ? container->count : 0; }
  };
  std::vector<Frame> stack;
  stack.push_back({top, childrenOf(offsetOf(top))});
  state[top] = open;
  while (!stack.empty()) {
    Frame& frame = stack.back();
    if (frame.next < frame.count()) {
      const std::uint64_t child =
          readBigEndian(bytes, frame.container->first + frame.next * refSize, refSize);
      const bool isKey = frame.next < frame.container->keys;
      ++frame.next;
      if (child >= objectCount || state[child] == open) refuse(notAPropertyList);  // cycle
      if (isKey && !keyChecked[child]) {
        if (keyHoldsNul(offsetOf(child))) refuse(notAPropertyList);
        keyChecked[child] = true;
      }
      if (state[child] == unseen) {
        if (stack.size() > static_cast<std::size_t>(maxDepth) + 1) refuse(tooDeep);
        state[child] = open;
        std::optional<Children> children = childrenOf(offsetOf(child));
        stack.push_back({child, children});
      }
      continue;
    }
    // All children are done: fold them into this object.
    std::uint32_t deepest = 0;
    std::uint64_t total = 1;
    for (std::uint64_t i = 0; i < frame.count(); ++i) {
      const std::uint64_t child =
          readBigEndian(bytes, frame.container->first + i * refSize, refSize);
      deepest = std::max(deepest, depth[child]);
      total += size[child];
      if (total > maxNodes) refuse(tooLarge);
    }
    depth[frame.object] = deepest + (frame.container ? 1 : 0);
    if (depth[frame.object] > static_cast<std::uint32_t>(maxDepth) + 1) refuse(tooDeep);
    size[frame.object] = total;
    state[frame.object] = done;
    stack.pop_back();
  }
}

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.substr(at, prefix.size()) == prefix;
}

// Counts the nesting of <array> and <dict> elements of an XML list, skipping comments, CDATA
// sections, processing instructions and declarations. Counts conservatively: it may refuse a
// document libplist would refuse anyway, never let a deeper one through.
void checkXml(std::string_view text) {
  // XML cannot hold U+0000, and the library aborts on a text or key that does.
  if (text.find('\0') != std::string_view::npos) refuse(notAPropertyList);
  int depth = 0;
  std::size_t at = 0;
  const auto skipPast = [&](std::string_view end) {
    const std::size_t found = text.find(end, at);
    at = found == std::string_view::npos ? text.size() : found + end.size();
  };
  while ((at = text.find('<', at)) != std::string_view::npos) {
    if (startsWith(text, at, "<!--")) {
      skipPast("-->");
    } else if (startsWith(text, at, "<![CDATA[")) {
      skipPast("]]>");
    } else if (startsWith(text, at, "<?")) {
      skipPast("?>");
    } else if (startsWith(text, at, "<!")) {
      skipPast(">");
    } else {
      const bool closing = startsWith(text, at, "</");
      const std::size_t nameStart = at + (closing ? 2 : 1);
      std::size_t nameEnd = nameStart;
      while (nameEnd < text.size() && text[nameEnd] != '>' && text[nameEnd] != '/' &&
             text[nameEnd] != ' ' && text[nameEnd] != '\t' && text[nameEnd] != '\n' &&
             text[nameEnd] != '\r')
        ++nameEnd;
      const std::string_view name = text.substr(nameStart, nameEnd - nameStart);
      at = nameEnd;
      skipPast(">");
      const bool selfClosing = at >= 2 && text[at - 2] == '/';
      if (name != "array" && name != "dict") continue;
      if (closing) {
        if (depth > 0) --depth;
      } else if (!selfClosing && ++depth > maxDepth + 1) {
        refuse(tooDeep);
      }
    }
  }
}

// ---- conversion

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
struct CharFree {
  void operator()(char* text) const { std::free(text); }
};

// The text of a string node, which must be UTF-8. Read through its buffer and length: the
// library's copying getter aborts on a text holding a NUL character.
std::string textOf(plist_t node) {
  std::uint64_t length = 0;
  const char* buffer = node != nullptr ? plist_get_string_ptr(node, &length) : nullptr;
  if (buffer == nullptr) refuse(notAPropertyList);
  std::string text(buffer, static_cast<std::size_t>(length));
  if (text.find('\0') != std::string::npos) refuse(notAPropertyList);
  if (!unicode::isValidUtf8(text)) refuse(notUtf8);
  return text;
}

json::Value convert(plist_t node, int depth) {
  if (node == nullptr) refuse(notAPropertyList);
  if (depth > maxDepth) refuse(tooDeep);
  switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
      std::uint8_t on = 0;
      plist_get_bool_val(node, &on);
      return json::Value(on != 0);
    }
    case PLIST_UINT: {
      // The library keeps every integer in 64 unsigned bits and cannot tell a negative one from
      // one above the signed range: read them as signed, as property-list writers store them.
      std::uint64_t number = 0;
      plist_get_uint_val(node, &number);
      return json::Value(static_cast<std::int64_t>(number));
    }
    case PLIST_REAL: {
      double number = 0;
      plist_get_real_val(node, &number);
      return json::Value(number);
    }
    case PLIST_STRING:
      return json::Value(textOf(node));
    case PLIST_DATA: {
      char* raw = nullptr;
      std::uint64_t length = 0;
      plist_get_data_val(node, &raw, &length);
      std::unique_ptr<char, CharFree> bytes(raw);
      return json::Value(base64::encode(
          std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(raw),
                                        raw != nullptr ? static_cast<std::size_t>(length) : 0)));
    }
    case PLIST_DATE: {
      std::int32_t seconds = 0;
      std::int32_t microseconds = 0;
      plist_get_date_val(node, &seconds, &microseconds);
      return json::Value(referenceDate + seconds + microseconds / 1e6);
    }
    case PLIST_ARRAY: {
      json::Value array = json::Value::array();
      const std::uint32_t count = plist_array_get_size(node);
      for (std::uint32_t index = 0; index < count; ++index)
        array.push(convert(plist_array_get_item(node, index), depth + 1));
      return array;
    }
    case PLIST_DICT: {
      json::Value object = json::Value::object();
      json::Value::Object& members = object.asObject();
      std::unordered_map<std::string, std::size_t> positions;
      plist_dict_iter rawIterator = nullptr;
      plist_dict_new_iter(node, &rawIterator);
      std::unique_ptr<void, decltype(&std::free)> iterator(rawIterator, &std::free);
      while (true) {
        // Keys holding a NUL character, on which the library's key getter aborts, were refused
        // before parsing.
        char* rawKey = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, rawIterator, &rawKey, &value);
        if (rawKey == nullptr) break;
        std::string key(rawKey);
        std::free(rawKey);
        if (!unicode::isValidUtf8(key)) refuse(notUtf8);
        // A key given twice keeps its place and takes the later value, as `set` would; the index
        // keeps large dictionaries from costing time quadratic in their size.
        json::Value converted = convert(value, depth + 1);
        const auto [entry, added] = positions.try_emplace(key, members.size());
        if (added) {
          members.emplace_back(std::move(key), std::move(converted));
        } else {
          members[entry->second].second = std::move(converted);
        }
      }
      return object;
    }
    default:
      refuse("The property list holds a value without a JSON form.");
  }
}

}  // namespace

json::Value parse(std::string_view bytes) {
  if (bytes.empty()) refuse(notAPropertyList);
  if (bytes.size() > maxBytes) refuse(tooLarge);
  if (startsWith(bytes, 0, binaryMagic)) {
    checkBinary(bytes);
  } else {
    checkXml(bytes);
  }
  plist_t raw = nullptr;
  plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &raw);
  std::unique_ptr<void, PlistFree> root(raw);
  if (raw == nullptr) refuse(notAPropertyList);
  return convert(raw, 0);
}

}  // namespace vidoduro::PropertyList
