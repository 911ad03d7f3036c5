#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/ProcessId.hpp"
#include "VidoDuro/Protocol/FourCharCode.hpp"

namespace platform {

// Status codes of the Apple-event interfaces.
namespace aestatus {
inline constexpr std::int32_t success = 0;
inline constexpr std::int32_t processNotFound = -600;        // the target is not running
inline constexpr std::int32_t eventNotHandled = -1708;       // the target does not know the event
inline constexpr std::int32_t timeout = -1712;               // no answer within the time-out
inline constexpr std::int32_t noSuchObject = -1728;          // the specifier names nothing
inline constexpr std::int32_t notPermitted = -1743;          // the user has not allowed automation
inline constexpr std::int32_t wouldRequireConsent = -1744;   // allowed only after asking the user
}  // namespace aestatus

// Descriptor types and keywords used here.
namespace aecode {
inline constexpr std::uint32_t null = vidoduro::fourCharCode("null");
inline constexpr std::uint32_t enumerated = vidoduro::fourCharCode("enum");
inline constexpr std::uint32_t type = vidoduro::fourCharCode("type");
inline constexpr std::uint32_t text = vidoduro::fourCharCode("utf8");
inline constexpr std::uint32_t record = vidoduro::fourCharCode("reco");
inline constexpr std::uint32_t objectSpecifier = vidoduro::fourCharCode("obj ");
inline constexpr std::uint32_t wildcard = vidoduro::fourCharCode("****");
inline constexpr std::uint32_t coreSuite = vidoduro::fourCharCode("core");
inline constexpr std::uint32_t getData = vidoduro::fourCharCode("getd");
inline constexpr std::uint32_t directObject = vidoduro::fourCharCode("----");
inline constexpr std::uint32_t desiredClass = vidoduro::fourCharCode("want");
inline constexpr std::uint32_t container = vidoduro::fourCharCode("from");
inline constexpr std::uint32_t keyForm = vidoduro::fourCharCode("form");
inline constexpr std::uint32_t keyData = vidoduro::fourCharCode("seld");
inline constexpr std::uint32_t property = vidoduro::fourCharCode("prop");
inline constexpr std::int32_t autoGenerateReturnID = -1;
inline constexpr std::int32_t anyTransactionID = 0;
}  // namespace aecode

// One Apple-event descriptor: a null, an enumeration or type code, a text, or a record (an object
// specifier is a record of type 'obj ') of keyword-keyed descriptors.
struct AEDescriptor {
  std::uint32_t descriptorType = aecode::null;
  std::uint32_t code = 0;  // enumerated and type descriptors
  std::string text;        // text descriptors
  std::vector<std::pair<std::uint32_t, AEDescriptor>> fields;  // records, in the order set

  static AEDescriptor nullDescriptor() { return {}; }
  static AEDescriptor enumCode(std::uint32_t c) { return {aecode::enumerated, c, {}, {}}; }
  static AEDescriptor typeCode(std::uint32_t c) { return {aecode::type, c, {}, {}}; }
  static AEDescriptor textValue(std::string t) { return {aecode::text, 0, std::move(t), {}}; }
  static AEDescriptor emptyRecord() { return {aecode::record, 0, {}, {}}; }

  // A record coerces to another record type; anything else to its own type only.
  std::optional<AEDescriptor> coerced(std::uint32_t toType) const;
  void setField(std::uint32_t keyword, AEDescriptor value);
  const AEDescriptor* field(std::uint32_t keyword) const;

  bool operator==(const AEDescriptor&) const = default;
};

// The address of a process as a target descriptor.
struct AEAddress {
  Pid pid = 0;
  bool operator==(const AEAddress&) const = default;
};

struct AppleEvent {
  std::uint32_t eventClass = 0, eventID = 0;
  AEAddress target;
  std::int32_t returnID = aecode::autoGenerateReturnID;
  std::int32_t transactionID = aecode::anyTransactionID;
  std::vector<std::pair<std::uint32_t, AEDescriptor>> parameters;
  bool operator==(const AppleEvent&) const = default;
};

// The outcome of a send that waited for the reply.
struct AESendResult {
  std::int32_t status = aestatus::success;    // not success: no reply came
  std::optional<AEDescriptor> directObject;   // the reply's direct object, when it has one
};

// The error dictionary of a script run.
struct ScriptError {
  std::int64_t number = 0;
  std::string message;
  bool operator==(const ScriptError&) const = default;
};

// Apple events to other processes and the running of scripts.
class AppleEvents {
 public:
  virtual ~AppleEvents() = default;
  // The process's address; nothing when no descriptor can be made for it.
  virtual std::optional<AEAddress> processDescriptor(Pid pid) = 0;
  // Whether this process may send the target events of that class and id (wildcard: any), asking
  // the user first when `askUser` and the user has not decided yet; a status code.
  virtual std::int32_t determinePermissionToAutomate(const AEAddress& target, std::uint32_t eventClass,
                                                     std::uint32_t eventID, bool askUser) = 0;
  // Sends and waits for the reply at most `timeout` seconds.
  virtual AESendResult sendAndWait(const AppleEvent& event, double timeout) = 0;
  // Runs an AppleScript source text; nothing on success, else the error dictionary.
  virtual std::optional<ScriptError> runScript(std::string_view source) = 0;
};

// Music players and the Finder over scripted processes. A player answers get-data events for its
// player state ("pPlS") and its current track's name ("pnam") and artist ("pArt"), and takes the
// transport commands of its own event class; everything it received is recorded.
class SimulatedAppleEvents final : public AppleEvents {
 public:
  enum class Permission { granted, denied, notDetermined, timesOut };
  struct Player {
    std::uint32_t eventClass = 0;  // its commands' class ("hook", "spfy")
    Permission permission = Permission::granted;
    Permission promptAnswer = Permission::granted;  // what the user answers when asked
    bool running = true;
    bool responds = true;          // false: every event times out
    std::uint32_t stateCode = vidoduro::fourCharCode("kPSS");
    std::optional<std::string> trackName, artist;  // nothing: the property cannot be read
  };

  std::optional<AEAddress> processDescriptor(Pid pid) override;
  std::int32_t determinePermissionToAutomate(const AEAddress& target, std::uint32_t eventClass, std::uint32_t eventID,
                                             bool askUser) override;
  AESendResult sendAndWait(const AppleEvent& event, double timeout) override;
  std::optional<ScriptError> runScript(std::string_view source) override;

  // ---- scripting
  void setPlayer(Pid pid, Player player);
  std::optional<Player> player(Pid pid) const;
  // The Finder's "empty trash": runs `emptyTrash`, which answers whether it could; without a
  // running Finder the script fails with processNotFound.
  void setFinder(bool running, std::function<bool()> emptyTrash);
  std::vector<AppleEvent> received() const;
  std::vector<std::string> scriptsRun() const;
  int prompts() const;

 private:
  std::int32_t permissionStatus(Player& player, bool askUser);
  mutable std::mutex mutex_;
  std::map<Pid, Player> players_;
  bool finderRunning_ = false;
  std::function<bool()> emptyTrash_;
  std::vector<AppleEvent> received_;
  std::vector<std::string> scripts_;
  int prompts_ = 0;
};

// The one script the kit runs: the Finder empties the Trash.
inline constexpr std::string_view emptyTrashScript = "tell application \"Finder\" to empty trash";

}  // namespace platform
