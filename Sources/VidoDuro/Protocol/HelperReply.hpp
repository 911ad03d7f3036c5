#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "VidoDuro/Protocol/HelperAppMenuEntries.hpp"
#include "VidoDuro/Protocol/HelperFailure.hpp"
#include "VidoDuro/Protocol/HelperSystemDock.hpp"
#include "VidoDuro/Protocol/HelperWindow.hpp"
#include "VidoDuro/Protocol/MediaNowPlaying.hpp"
#include "VidoDuro/Protocol/MessageCases.hpp"
#include "VidoDuro/Support/Bytes.hpp"
#include "VidoDuro/Support/JsonCoding.hpp"

namespace vidoduro {

// The one answer the helper gives to one request. Every payload is unlabelled ("_0").
struct HelperReply {
  template <class C, class T>
  static constexpr auto field(std::string_view key, T C::*member) {
    return messagecases::field(key, member);
  }

  // Badge labels of the macOS Dock's application items, keyed by the item's file path.
  using BadgeLabels = std::map<std::string, std::string>;

  struct Done {
    static constexpr std::string_view name = "done";
    static constexpr auto fields() { return std::tuple{}; }
    bool operator==(const Done&) const = default;
  };
  struct SystemDock {
    static constexpr std::string_view name = "systemDock";
    HelperSystemDock dock;
    static constexpr auto fields() { return std::tuple{field("_0", &SystemDock::dock)}; }
    bool operator==(const SystemDock&) const = default;
  };
  struct Windows {
    static constexpr std::string_view name = "windows";
    std::vector<HelperWindow> windows;
    static constexpr auto fields() { return std::tuple{field("_0", &Windows::windows)}; }
    bool operator==(const Windows&) const = default;
  };
  // A window picture as PNG bytes (Base64 in JSON).
  struct Picture {
    static constexpr std::string_view name = "picture";
    Bytes png;
    static constexpr auto fields() { return std::tuple{field("_0", &Picture::png)}; }
    bool operator==(const Picture&) const = default;
  };
  struct Badges {
    static constexpr std::string_view name = "badges";
    BadgeLabels labels;
    // "_0" holds a JSON object from item path to badge text.
    static json::Value encodePayload(const Badges& value);
    static Badges decodePayload(const json::Decoder& payload);
    bool operator==(const Badges&) const = default;
  };
  struct TrashFull {
    static constexpr std::string_view name = "trashFull";
    bool full = false;
    static constexpr auto fields() { return std::tuple{field("_0", &TrashFull::full)}; }
    bool operator==(const TrashFull&) const = default;
  };
  struct AppMenuEntries {
    static constexpr std::string_view name = "appMenuEntries";
    HelperAppMenuEntries entries;
    static constexpr auto fields() { return std::tuple{field("_0", &AppMenuEntries::entries)}; }
    bool operator==(const AppMenuEntries&) const = default;
  };
  struct MediaNowPlaying {
    static constexpr std::string_view name = "mediaNowPlaying";
    vidoduro::MediaNowPlaying nowPlaying;
    static constexpr auto fields() { return std::tuple{field("_0", &MediaNowPlaying::nowPlaying)}; }
    bool operator==(const MediaNowPlaying&) const = default;
  };
  struct Failed {
    static constexpr std::string_view name = "failed";
    HelperFailure failure = HelperFailure::noReply;
    static constexpr auto fields() { return std::tuple{field("_0", &Failed::failure)}; }
    bool operator==(const Failed&) const = default;
  };

  // The cases in declaration order.
  using Kind = std::variant<Done, SystemDock, Windows, Picture, Badges, TrashFull, AppMenuEntries, MediaNowPlaying,
                            Failed>;

  Kind kind;

  bool operator==(const HelperReply&) const = default;

  static HelperReply done() { return {Done{}}; }
  static HelperReply systemDock(HelperSystemDock dock) { return {SystemDock{std::move(dock)}}; }
  static HelperReply windows(std::vector<HelperWindow> windows) { return {Windows{std::move(windows)}}; }
  static HelperReply picture(Bytes png) { return {Picture{std::move(png)}}; }
  static HelperReply badges(BadgeLabels labels) { return {Badges{std::move(labels)}}; }
  static HelperReply trashFull(bool full) { return {TrashFull{full}}; }
  static HelperReply appMenuEntries(HelperAppMenuEntries entries) { return {AppMenuEntries{std::move(entries)}}; }
  static HelperReply mediaNowPlaying(vidoduro::MediaNowPlaying nowPlaying) {
    return {MediaNowPlaying{std::move(nowPlaying)}};
  }
  static HelperReply failed(HelperFailure failure) { return {Failed{failure}}; }

  // The payload of case C, or nullptr for a reply of another case.
  template <class C>
  const C* as() const {
    return std::get_if<C>(&kind);
  }

  // The case's name, the reply's JSON key.
  std::string_view caseName() const;

  // Throws DecodingError; ignores keys that name no case and unknown payload keys.
  static HelperReply decode(const json::Decoder& in);
  // Throws EncodingError (at write time) for a non-finite window frame.
  json::Value encode() const;
};

}  // namespace vidoduro
