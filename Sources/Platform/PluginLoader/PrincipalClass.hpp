#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PluginBundle;
class PluginObject;

// A class of a plugin's C object interface. A class named "QuayfreshMain" is the functions
// with the prefix "quayfresh_main": "_create" (the plain initialiser, answering a new object
// or null), "_destroy", "_responds_to" (object, selector text -> 1 or 0), and one function per
// method, named after its selector in snake case ("installUpdatesWithCompletion:" ->
// "quayfresh_main_install_updates_with_completion"). A library exporting the first three
// speaks the base object protocol, as every class there must.
class PrincipalClass {
 public:
  // Nothing when the library lacks one of the three base functions.
  static std::optional<PrincipalClass> find(std::shared_ptr<const PluginBundle> code,
                                            std::string_view className);

  const std::string& name() const { return name_; }
  const std::string& prefix() const { return prefix_; }
  // A new object made with the plain initialiser, or null when the class made none.
  std::shared_ptr<PluginObject> makeInstance() const;

 private:
  PrincipalClass(std::shared_ptr<const PluginBundle> code, std::string name, std::string prefix)
      : code_(std::move(code)), name_(std::move(name)), prefix_(std::move(prefix)) {}

  std::shared_ptr<const PluginBundle> code_;
  std::string name_;
  std::string prefix_;
};

// One object of a plugin class; destroyed with the class's "_destroy" when the last owner
// lets go. Its code stays loaded for as long as it lives.
class PluginObject {
 public:
  PluginObject(std::shared_ptr<const PluginBundle> code, std::string prefix, void* object);
  ~PluginObject();
  PluginObject(const PluginObject&) = delete;
  PluginObject& operator=(const PluginObject&) = delete;

  // Asks the object itself, as a message send would be tested first.
  bool respondsTo(std::string_view selector) const;
  // The function behind `selector`, when the object responds to it and the code exports it;
  // call it with `object()` first. F is the function's type, e.g. `std::int64_t(void*)`.
  template <class F>
  F* method(std::string_view selector) const {
    return reinterpret_cast<F*>(methodAddress(selector));
  }
  void* object() const { return object_; }

 private:
  void* methodAddress(std::string_view selector) const;

  std::shared_ptr<const PluginBundle> code_;
  std::string prefix_;
  void* object_;
  void (*destroy_)(void*) = nullptr;
  int (*respondsTo_)(const void*, const char*) = nullptr;
};

// "QuayfreshMain" -> "quayfresh_main"; "abiVersion" -> "abi_version";
// "installUpdatesWithCompletion:" -> "install_updates_with_completion". Empty when the text
// is no identifier (letters and digits, colons only as selector separators).
std::string snakeCaseName(std::string_view name);

}  // namespace platform
