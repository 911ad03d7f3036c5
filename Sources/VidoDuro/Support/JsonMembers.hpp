#pragma once

// Encoding an object member by member, either into a `json::Value` tree (TreeMembers) or straight
// into JSON text (StreamMembers, through `json::writeObject`). A type that writes its members
// through a template over these two classes has one encoding for both: `encode()` builds its tree
// with TreeMembers, and a large document such as the settings is written with StreamMembers without
// building the tree first. Both give the bytes `json::write` gives for the tree.
//
// Both classes offer the same members:
//   reserve(n)                      room for n members (the tree's object; nothing for a stream)
//   add(key, value)                 a member from a Value
//   text(key, text)                 a text member, the text copied
//   field(key, text)                a text member whose text is a field of the value being encoded,
//   fieldIfPresent(key, optional)   which outlives the writing: the stream writes it from where it
//   is addIfPresent(key, optional)     the optional's Coding, or nothing when it is empty
//   object(key, members)            a nested object; `members(auto& nested)` gives its members
//   list(key, items, element)       an array of objects; `element(item, auto& nested)` gives each
//   listIfPresent(key, optional, element)
// Each key is given once per object (nothing looks for an earlier member of the same key).
//
// A stream writes an object's members only once all are given (it sorts them first), so the
// callables of `object` and `list` run after the encoding function that gave them has returned:
// they may capture the value being encoded (`this`) or copies, never a local by reference.

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "VidoDuro/Support/JsonCoding.hpp"
#include "VidoDuro/Support/JsonValue.hpp"
#include "VidoDuro/Support/JsonWriter.hpp"

namespace vidoduro::json {

class TreeMembers {
 public:
  TreeMembers() : object_(Value::object()) {}

  void reserve(std::size_t n) { object_.asObject().reserve(n); }
  void add(std::string_view key, Value value) { object_.append(key, std::move(value)); }
  void text(std::string_view key, std::string_view text) { object_.appendText(key, text); }
  void field(std::string_view key, const std::string& text) { object_.appendText(key, text); }
  void fieldIfPresent(std::string_view key, const std::optional<std::string>& text) {
    if (text) object_.appendText(key, *text);
  }
  template <class T>
  void addIfPresent(std::string_view key, const std::optional<T>& value) {
    object_.appendIfPresent(key, value);
  }
  template <class F>
  void object(std::string_view key, const F& members) {
    TreeMembers nested;
    members(nested);
    add(key, nested.take());
  }
  template <class Items, class F>
  void list(std::string_view key, const Items& items, const F& element) {
    Value::Array array;
    array.reserve(items.size());
    for (const auto& item : items) {
      TreeMembers nested;
      element(item, nested);
      array.push_back(nested.take());
    }
    add(key, Value(std::move(array)));
  }
  template <class Items, class F>
  void listIfPresent(std::string_view key, const std::optional<Items>& items, const F& element) {
    if (items) list(key, *items, element);
  }

  Value take() { return std::move(object_); }

 private:
  Value object_;
};

// The tree of a value that gives its members through `encodeMembers(members, args...)`.
template <class T, class... Args>
Value treeOf(const T& value, const Args&... args) {
  TreeMembers out;
  value.encodeMembers(out, args...);
  return out.take();
}

// Where a StreamMembers writes; made by writeObject.
class Stream;

class StreamMembers {
 public:
  // Members of an object written at `depth` (0 for the document itself).
  StreamMembers(Stream& stream, int depth);
  ~StreamMembers();
  StreamMembers(const StreamMembers&) = delete;
  StreamMembers& operator=(const StreamMembers&) = delete;

  void reserve(std::size_t) {}
  void add(std::string_view key, Value value);
  void text(std::string_view key, std::string_view text) { add(key, Value(text)); }
  void field(std::string_view key, const std::string& text);
  void field(std::string_view key, const std::string&& text) = delete;  // would not outlive
  void fieldIfPresent(std::string_view key, const std::optional<std::string>& text) {
    if (text) field(key, *text);
  }
  void fieldIfPresent(std::string_view key, const std::optional<std::string>&& text) = delete;
  template <class T>
  void addIfPresent(std::string_view key, const std::optional<T>& value) {
    if (!value) return;
    if constexpr (requires { Coding<T>::text(*value); })
      add(key, Value(Coding<T>::text(*value)));
    else
      add(key, Coding<T>::encode(*value));
  }
  template <class F>
  void object(std::string_view key, const F& members) {
    defer(key, &StreamMembers::runObject<F>, members);
  }
  template <class Items, class F>
  void list(std::string_view key, const Items& items, const F& element) {
    defer(key, &StreamMembers::runList<Items, F>, ListState<Items, F>{&items, element});
  }
  template <class Items, class F>
  void listIfPresent(std::string_view key, const std::optional<Items>& items, const F& element) {
    if (items) list(key, *items, element);
  }

  // Writes the object: its members in key order when the stream's options sort keys, else in the
  // order given. Called once, after the last member.
  void finish();

  // What a nested object or list holds until its place in the output comes: how to write it, and
  // the callable (or list and callable) it writes with, copied. Callables are small and trivially
  // copyable (lambdas capturing by reference).
  struct Deferred {
    static constexpr std::size_t capacity = 32;
    void (*run)(const void* state, Stream& stream, int depth);
    alignas(std::max_align_t) unsigned char state[capacity];
  };

 private:
  template <class Items, class F>
  struct ListState {
    const Items* items;
    F element;
  };

  template <class State>
  void defer(std::string_view key, void (*run)(const void*, Stream&, int), const State& state) {
    static_assert(std::is_trivially_copyable_v<State> && sizeof(State) <= Deferred::capacity &&
                      alignof(State) <= alignof(std::max_align_t),
                  "a nested object's callable must be small and trivially copyable");
    Deferred d;
    d.run = run;
    std::memcpy(d.state, &state, sizeof(State));
    addDeferred(key, d);
  }
  void addDeferred(std::string_view key, const Deferred& deferred);

  template <class F>
  static void runObject(const void* state, Stream& stream, int depth) {
    StreamMembers nested(stream, depth);
    (*std::launder(static_cast<const F*>(state)))(nested);
    nested.finish();
  }
  template <class Items, class F>
  static void runList(const void* state, Stream& stream, int depth) {
    const auto& s = *std::launder(static_cast<const ListState<Items, F>*>(state));
    std::size_t index = 0;
    beginList(stream, s.items->size());
    for (const auto& item : *s.items) {
      beginElement(stream, depth, index);
      StreamMembers nested(stream, depth + 1);
      s.element(item, nested);
      nested.finish();
      endElement(stream);
      ++index;
    }
    endList(stream, depth, index);
  }
  static void beginList(Stream& stream, std::size_t count);
  static void beginElement(Stream& stream, int depth, std::size_t index);
  static void endElement(Stream& stream);
  static void endList(Stream& stream, int depth, std::size_t count);

  Stream& stream_;
  int depth_;
  std::size_t begin_;  // this object's first entry in the stream's entries
  bool finished_ = false;
};

// Writes one object as JSON text with `options`, its members given by `members(StreamMembers&)`.
// The same bytes as `write` of the tree TreeMembers would build from the same members; throws
// EncodingError for a NaN or an infinity, naming where it is.
std::string writeObject(void (*members)(const void* state, StreamMembers& out), const void* state,
                        const WriterOptions& options);
template <class F>
std::string writeObject(const F& members, const WriterOptions& options) {
  return writeObject(
      [](const void* state, StreamMembers& out) { (*static_cast<const F*>(state))(out); }, &members,
      options);
}

}  // namespace vidoduro::json
