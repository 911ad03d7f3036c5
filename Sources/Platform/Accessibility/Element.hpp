#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform::ax {

// What an Element refers to; each Accessibility implementation has its own kind. Two objects are
// the same element when they name the same user-interface object, even as separate references.
class ElementObject {
 public:
  virtual ~ElementObject() = default;
  virtual bool sameElement(const ElementObject& other) const = 0;
  virtual std::size_t identityHash() const = 0;
};

// A reference to one user-interface object of some process (or to the system as a whole).
// Copies share the reference, including its messaging timeout. Equality is element identity.
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<ElementObject> object) : object_(std::move(object)) {}

  explicit operator bool() const { return object_ != nullptr; }
  ElementObject* object() const { return object_.get(); }
  template <class T>
  T* objectAs() const {
    return dynamic_cast<T*>(object_.get());
  }

  friend bool operator==(const Element& a, const Element& b) {
    if (a.object_ == b.object_) return true;
    return a.object_ && b.object_ && a.object_->sameElement(*b.object_);
  }
  std::size_t hash() const { return object_ ? object_->identityHash() : 0; }

 private:
  std::shared_ptr<ElementObject> object_;
};

}  // namespace platform::ax

template <>
struct std::hash<platform::ax::Element> {
  std::size_t operator()(const platform::ax::Element& e) const noexcept { return e.hash(); }
};
