/*
 * Reaches a plugin's objects through plain C functions whose names are built from class and
 * selector names. Finding a class checks that its three base functions exist, making an instance
 * calls the first, and the resulting object uses the other two to answer selectors and to end its
 * life. Class and object both share ownership of the loaded code they call into.
 */
#include "Platform/PluginLoader/PrincipalClass.hpp"

#include "Platform/PluginLoader/PluginBundle.hpp"

namespace platform {

namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

template <class F>
F* function(const PluginBundle& code, const std::string& name) {
  return reinterpret_cast<F*>(code.symbol(name));
}

}  // namespace

std::string snakeCaseName(std::string_view name) {
  // A selector's colons separate its parts; a trailing one ends the name.
  while (!name.empty() && name.back() == ':') name.remove_suffix(1);
  if (name.empty() || isDigit(name.front())) return {};
  std::string snake;
  for (std::size_t index = 0; index < name.size(); ++index) {
    const char c = name[index];
    if (c == ':') {
      // An empty part between two colons is refused: "move:to:" gives "move_to", but "move::to"
      // gives an empty result.
      if (index + 1 < name.size() && name[index + 1] == ':') return {};
      snake.push_back('_');
    } else if (isUpper(c)) {
      // "abiVersion" -> "abi_version"; an upper-case run stays one word ("URLTask" -> "url_task").
      const bool afterWord = index > 0 && (isLower(name[index - 1]) || isDigit(name[index - 1]));
      // In "URLTask" only the "T" ends a run, since an upper-case letter precedes it and a
      // lower-case one follows. A digit counts as the end of a word, so "sha256Sum" gives
      // "sha256_sum".
      const bool endsRun = index > 0 && isUpper(name[index - 1]) && index + 1 < name.size() &&
                           isLower(name[index + 1]);
      if ((afterWord || endsRun) && !snake.empty() && snake.back() != '_') snake.push_back('_');
      snake.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if (isLower(c) || isDigit(c)) {
      snake.push_back(c);
    } else {
      return {};
    }
  }
  return snake;
}

std::optional<PrincipalClass> PrincipalClass::find(std::shared_ptr<const PluginBundle> code,
                                                   std::string_view className) {
  std::string prefix = snakeCaseName(className);
  // Colons are legal in selectors, so snakeCaseName lets them through; a class name must not have
  // them and is refused here.
  if (!code || prefix.empty() || className.find(':') != std::string_view::npos) return std::nullopt;
  for (const char* base : {"_create", "_destroy", "_responds_to"}) {
    if (code->symbol(prefix + base) == nullptr) return std::nullopt;
  }
  return PrincipalClass(std::move(code), std::string(className), std::move(prefix));
}

std::shared_ptr<PluginObject> PrincipalClass::makeInstance() const {
  auto* create = function<void*()>(*code_, prefix_ + "_create");
  if (create == nullptr) return nullptr;
  void* object = create();
  if (object == nullptr) return nullptr;
  return std::make_shared<PluginObject>(code_, prefix_, object);
}

PluginObject::PluginObject(std::shared_ptr<const PluginBundle> code, std::string prefix,
                           void* object)
    : code_(std::move(code)), prefix_(std::move(prefix)), object_(object) {
  // Both functions are looked up once and kept. A missing one leaves a null pointer, which the
  // destructor and respondsTo test before calling.
  destroy_ = function<void(void*)>(*code_, prefix_ + "_destroy");
  respondsTo_ = function<int(const void*, const char*)>(*code_, prefix_ + "_responds_to");
}

PluginObject::~PluginObject() {
  // Members are destroyed after this body, so code_ still holds the plugin while its destroy
  // function runs.
  if (destroy_ != nullptr && object_ != nullptr) destroy_(object_);
}

bool PluginObject::respondsTo(std::string_view selector) const {
  if (respondsTo_ == nullptr || object_ == nullptr) return false;
  // A string_view need not end in a null character, which the C function relies on, so the text is
  // copied.
  const std::string text(selector);
  return respondsTo_(object_, text.c_str()) != 0;
}

void* PluginObject::methodAddress(std::string_view selector) const {
  // The object is asked first, so an exported function that it does not claim to respond to is not
  // handed out.
  if (!respondsTo(selector)) return nullptr;
  const std::string name = snakeCaseName(selector);
  if (name.empty()) return nullptr;
  return code_->symbol(prefix_ + "_" + name);
}

}  // namespace platform
