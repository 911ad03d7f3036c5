#include "VidoDuro/Support/JsonMembers.hpp"

#include <cstdint>

#include "VidoDuro/Support/JsonEmitter.hpp"

namespace vidoduro::json {

namespace {

// One member given to a StreamMembers and not yet written.
struct Entry {
  enum class Kind : std::uint8_t { value, text, deferred };

  std::string_view key;
  Kind kind;
  std::string_view text;  // a borrowed text
  Value value;
  StreamMembers::Deferred deferred;
};

}  // namespace

// The output and the members of every object being written: an object's entries sit above those
// of the objects around it and go when it is written, so a document of any size needs only as many
// entries as one path from the top holds.
class Stream {
 public:
  Stream(std::string& out, const WriterOptions& options) : emitter(out, options) {
    entries.reserve(256);
  }

  detail::Emitter emitter;
  std::vector<Entry> entries;
};

StreamMembers::StreamMembers(Stream& stream, int depth)
    : stream_(stream), depth_(depth), begin_(stream.entries.size()) {}

StreamMembers::~StreamMembers() {
  // Written or abandoned (an exception while its members were given or written): its entries go.
  if (stream_.entries.size() > begin_)
    stream_.entries.erase(stream_.entries.begin() + static_cast<std::ptrdiff_t>(begin_),
                          stream_.entries.end());
}

void StreamMembers::add(std::string_view key, Value value) {
  Entry& e = stream_.entries.emplace_back();
  e.key = key;
  e.kind = Entry::Kind::value;
  e.value = std::move(value);
}

void StreamMembers::field(std::string_view key, const std::string& text) {
  Entry& e = stream_.entries.emplace_back();
  e.key = key;
  e.kind = Entry::Kind::text;
  e.text = text;
}

void StreamMembers::addDeferred(std::string_view key, const Deferred& deferred) {
  Entry& e = stream_.entries.emplace_back();
  e.key = key;
  e.kind = Entry::Kind::deferred;
  e.deferred = deferred;
}

void StreamMembers::finish() {
  finished_ = true;
  detail::Emitter& out = stream_.emitter;
  std::vector<Entry>& entries = stream_.entries;
  const std::size_t n = entries.size() - begin_;
  if (n == 0) return out.empty('{', '}');

  constexpr std::size_t small = 32;
  std::uint32_t stackOrder[small];
  std::vector<std::uint32_t> heapOrder;
  std::uint32_t* order = stackOrder;
  if (n > small) {
    heapOrder.resize(n);
    order = heapOrder.data();
  }
  if (out.options().sortedKeys) {
    detail::sortedOrder(order, n, [&](std::uint32_t i) { return entries[begin_ + i].key; });
  } else {
    for (std::size_t i = 0; i < n; ++i) order[i] = static_cast<std::uint32_t>(i);
  }

  out.open('{');
  for (std::size_t k = 0; k < n; ++k) {
    // Looked up again for each member: writing a nested object adds entries above this object's,
    // which can move them.
    const Entry& e = entries[begin_ + order[k]];
    out.beginMember(k == 0, depth_, e.key);
    switch (e.kind) {
      case Entry::Kind::value:
        out.value(e.value, depth_ + 1);
        break;
      case Entry::Kind::text:
        out.string(e.text);
        break;
      case Entry::Kind::deferred: {
        const Deferred d = e.deferred;
        d.run(d.state, stream_, depth_ + 1);
        break;
      }
    }
    out.end();
  }
  out.close('}', depth_);
}

void StreamMembers::beginList(Stream& stream, std::size_t count) {
  if (count == 0)
    stream.emitter.empty('[', ']');
  else
    stream.emitter.open('[');
}

void StreamMembers::beginElement(Stream& stream, int depth, std::size_t index) {
  stream.emitter.beginElement(index == 0, depth, index);
}

void StreamMembers::endElement(Stream& stream) { stream.emitter.end(); }

void StreamMembers::endList(Stream& stream, int depth, std::size_t count) {
  if (count > 0) stream.emitter.close(']', depth);
}

std::string writeObject(void (*members)(const void* state, StreamMembers& out), const void* state,
                        const WriterOptions& options) {
  std::string out;
  {
    Stream stream(out, options);
    StreamMembers top(stream, 0);
    members(state, top);
    top.finish();
  }
  return out;
}

}  // namespace vidoduro::json
