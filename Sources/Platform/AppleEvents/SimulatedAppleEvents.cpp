/*
 * Plays the part of the Apple event system from an in-memory table of players keyed by process id.
 * setPlayer and setFinder supply the state; sendAndWait logs an event, finds its target, then
 * checks that it responds and permits automation before answering from that player's fields.
 * runScript knows one script text and passes the work to the callback given to setFinder. The
 * table, logs, prompt counter and Finder settings share one mutex, and the getters hand out copies
 * taken under it.
 */
#include "Platform/AppleEvents/AppleEvents.hpp"

namespace platform {

using vidoduro::fourCharCode;

// A record and an object specifier hold the same kind of keyword fields, so converting between
// them only relabels a copy. Any other change of type gives nothing.
std::optional<AEDescriptor> AEDescriptor::coerced(std::uint32_t toType) const {
  if (descriptorType == toType) return *this;
  if ((descriptorType == aecode::record || descriptorType == aecode::objectSpecifier) &&
      (toType == aecode::record || toType == aecode::objectSpecifier)) {
    AEDescriptor copy = *this;
    copy.descriptorType = toType;
    return copy;
  }
  return std::nullopt;
}

// Replaces in place when the keyword is present, so fields built through here hold each keyword
// once, in order of first insertion.
void AEDescriptor::setField(std::uint32_t keyword, AEDescriptor value) {
  for (auto& [key, existing] : fields) {
    if (key == keyword) {
      existing = std::move(value);
      return;
    }
  }
  fields.emplace_back(keyword, std::move(value));
}

// The pointer leads into this descriptor's own list, so a later setField that appends may
// invalidate it.
const AEDescriptor* AEDescriptor::field(std::uint32_t keyword) const {
  for (const auto& [key, value] : fields) {
    if (key == keyword) return &value;
  }
  return nullptr;
}

std::optional<AEAddress> SimulatedAppleEvents::processDescriptor(Pid pid) {
  if (pid <= 0) return std::nullopt;
  return AEAddress{pid};
}

// Takes no lock, because both callers already hold mutex_.
std::int32_t SimulatedAppleEvents::permissionStatus(Player& player, bool askUser) {
  if (!player.running) return aestatus::processNotFound;
  switch (player.permission) {
    case Permission::granted: return aestatus::success;
    case Permission::denied: return aestatus::notPermitted;
    case Permission::timesOut: return aestatus::timeout;
    case Permission::notDetermined:
      if (!askUser) return aestatus::wouldRequireConsent;
      ++prompts_;
      // The answer is stored, so a granted or denied player is not prompted again. The second pass
      // uses askUser false: if promptAnswer is itself notDetermined, it ends with
      // wouldRequireConsent instead of prompting forever.
      player.permission = player.promptAnswer;
      return permissionStatus(player, false);
  }
  return aestatus::notPermitted;
}

// The event class and id are ignored: permission belongs to the whole player. This call may
// prompt, unlike sendAndWait.
std::int32_t SimulatedAppleEvents::determinePermissionToAutomate(const AEAddress& target, std::uint32_t, std::uint32_t,
                                                                 bool askUser) {
  std::lock_guard lock(mutex_);
  auto it = players_.find(target.pid);
  if (it == players_.end()) return aestatus::processNotFound;
  return permissionStatus(it->second, askUser);
}

namespace {

// The property a specifier asks for, with its container's chain of properties: {"pTrk", "pnam"}.
std::optional<std::vector<std::uint32_t>> propertyPath(const AEDescriptor& specifier) {
  // A null container is the application itself; its empty path ends the recursion.
  if (specifier.descriptorType == aecode::null) return std::vector<std::uint32_t>{};
  if (specifier.descriptorType != aecode::objectSpecifier) return std::nullopt;
  const AEDescriptor* want = specifier.field(aecode::desiredClass);
  const AEDescriptor* from = specifier.field(aecode::container);
  const AEDescriptor* form = specifier.field(aecode::keyForm);
  const AEDescriptor* seld = specifier.field(aecode::keyData);
  if (!want || !from || !form || !seld) return std::nullopt;
  if (want->descriptorType != aecode::type || want->code != aecode::property) return std::nullopt;
  if (form->descriptorType != aecode::enumerated || form->code != aecode::property) return std::nullopt;
  if (seld->descriptorType != aecode::type) return std::nullopt;
  // The container is resolved before this property is appended, so the outermost comes first:
  // "pnam" of "pTrk" of null grows from {} to {pTrk} to {pTrk, pnam}.
  auto path = propertyPath(*from);
  if (!path) return std::nullopt;
  path->push_back(seld->code);
  return path;
}

}  // namespace

// The unnamed timeout is not used: a player that does not respond yields the timeout status at
// once.
AESendResult SimulatedAppleEvents::sendAndWait(const AppleEvent& event, double) {
  std::lock_guard lock(mutex_);
  // Logged before any check, so received() also lists events that then fail.
  received_.push_back(event);
  auto it = players_.find(event.target.pid);
  if (it == players_.end() || !it->second.running) return {aestatus::processNotFound, std::nullopt};
  Player& player = it->second;
  if (!player.responds) return {aestatus::timeout, std::nullopt};
  // Sending never prompts; a player whose permission is undecided answers notPermitted.
  if (const std::int32_t status = permissionStatus(player, false); status != aestatus::success) {
    return {status == aestatus::wouldRequireConsent ? aestatus::notPermitted : status, std::nullopt};
  }
  if (event.eventClass == aecode::coreSuite && event.eventID == aecode::getData) {
    const AEDescriptor* direct = nullptr;
    for (const auto& [key, value] : event.parameters) {
      if (key == aecode::directObject) direct = &value;
    }
    if (!direct) return {aestatus::noSuchObject, std::nullopt};
    const auto path = propertyPath(*direct);
    const std::vector<std::uint32_t> state{fourCharCode("pPlS")};
    const std::vector<std::uint32_t> name{fourCharCode("pTrk"), fourCharCode("pnam")};
    const std::vector<std::uint32_t> artist{fourCharCode("pTrk"), fourCharCode("pArt")};
    // An empty optional equals no vector, so a malformed specifier matches none of these and ends
    // as noSuchObject, as does a missing track name or artist.
    if (path == state) return {aestatus::success, AEDescriptor::enumCode(player.stateCode)};
    if (path == name && player.trackName) return {aestatus::success, AEDescriptor::textValue(*player.trackName)};
    if (path == artist && player.artist) return {aestatus::success, AEDescriptor::textValue(*player.artist)};
    return {aestatus::noSuchObject, std::nullopt};
  }
  // Any other event of the player's own class succeeds without a reply value, whatever its id.
  if (event.eventClass == player.eventClass) return {aestatus::success, std::nullopt};
  return {aestatus::eventNotHandled, std::nullopt};
}

std::optional<ScriptError> SimulatedAppleEvents::runScript(std::string_view source) {
  std::function<bool()> empty;
  {
    std::lock_guard lock(mutex_);
    scripts_.emplace_back(source);
    if (source != emptyTrashScript) return ScriptError{-2741, "The script could not be compiled."};
    if (!finderRunning_ || !emptyTrash_) return ScriptError{aestatus::processNotFound, "Finder got an error: Application isn't running."};
    // Copied out under the lock and called after its release, so the callback may use this object
    // without deadlock.
    empty = emptyTrash_;
  }
  if (!empty()) return ScriptError{-8003, "Finder got an error: The Trash could not be emptied."};
  return std::nullopt;
}

void SimulatedAppleEvents::setPlayer(Pid pid, Player player) {
  std::lock_guard lock(mutex_);
  players_[pid] = std::move(player);
}

std::optional<SimulatedAppleEvents::Player> SimulatedAppleEvents::player(Pid pid) const {
  std::lock_guard lock(mutex_);
  if (auto it = players_.find(pid); it != players_.end()) return it->second;
  return std::nullopt;
}

// An empty callback makes runScript report that Finder is not running, even when `running` is
// true.
void SimulatedAppleEvents::setFinder(bool running, std::function<bool()> emptyTrash) {
  std::lock_guard lock(mutex_);
  finderRunning_ = running;
  emptyTrash_ = std::move(emptyTrash);
}

std::vector<AppleEvent> SimulatedAppleEvents::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> SimulatedAppleEvents::scriptsRun() const {
  std::lock_guard lock(mutex_);
  return scripts_;
}

int SimulatedAppleEvents::prompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

}  // namespace platform
