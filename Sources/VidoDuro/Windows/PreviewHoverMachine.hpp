#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace vidoduro {

// Times the window-preview panel over a dock tile: when a preview opens after the pointer rests on
// a tile, when it switches at once to another tile, how long it stays after the pointer leaves,
// when it opens without waiting because a preview closed a moment ago, and how a preview the user
// dismissed stays closed while the pointer rests on the same tile.
//
// The machine owns no timer. The caller reports pointer events with the current time in seconds
// (one clock throughout), arms one timer for `nextDeadline()` after every call, calls `tick` when
// it fires, and carries out the Effect each call returns. `Tile` is whatever identifies a tile for
// the caller (an item identifier, an index); it is compared with ==.
//
// A call whose `now` is not a finite number changes nothing and returns no effect: such a time can
// only come from a broken clock, and a deadline computed from it would never fire.
//
// A plain value, fed from one thread (the one that receives the pointer events and the timer).
template <class Tile>
requires std::copyable<Tile> && std::equality_comparable<Tile>
class PreviewHoverMachine {
 public:
  static constexpr double lingerTime = 0.3;  // a preview stays this long after the pointer left
  static constexpr double warmTime = 0.6;    // after a time-out, a hover within this opens at once

  struct State {
    // The pointer rests on `tile`; its preview opens at `deadline`.
    struct Pending {
      Tile tile;
      double deadline;
      bool operator==(const Pending&) const = default;
    };
    // The preview of `tile` is visible.
    struct Showing {
      Tile tile;
      bool operator==(const Showing&) const = default;
    };
    // The preview of `tile` is still visible but closes at `deadline`.
    struct Lingering {
      Tile tile;
      double deadline;
      bool operator==(const Lingering&) const = default;
    };
    // No preview, nothing pending.
    struct Idle {
      bool operator==(const Idle&) const = default;
    };

    std::variant<Pending, Showing, Lingering, Idle> value;

    static State pending(Tile tile, double deadline) {
      return State{Pending{std::move(tile), deadline}};
    }
    static State showing(Tile tile) { return State{Showing{std::move(tile)}}; }
    static State lingering(Tile tile, double deadline) {
      return State{Lingering{std::move(tile), deadline}};
    }
    static State idle() { return State{Idle{}}; }

    bool operator==(const State&) const = default;
  };

  // What the caller must do.
  struct Effect {
    // Show the panel for `tile`, or switch the visible panel to it.
    struct Show {
      Tile tile;
      bool operator==(const Show&) const = default;
    };
    // Hide the panel.
    struct Hide {
      bool operator==(const Hide&) const = default;
    };

    std::variant<Show, Hide> value;

    static Effect show(Tile tile) { return Effect{Show{std::move(tile)}}; }
    static Effect hide() { return Effect{Hide{}}; }

    bool operator==(const Effect&) const = default;
  };

  // Idle, with no hide time, the pointer outside the panel, no hovered and no suppressed tile.
  explicit PreviewHoverMachine(double delay) : delay_(delay) {}

  const State& state() const { return state_; }

  // How long the pointer must rest on a tile before its preview opens, in seconds. A change applies
  // to the next deadline computed. A delay of 0 or less, or one that is not a number, opens at
  // once.
  double delay() const { return delay_; }
  void setDelay(double delay) { delay_ = delay; }

  // The deadline of `pending` or `lingering`; none in `showing` and `idle`.
  std::optional<double> nextDeadline() const {
    if (const auto* p = std::get_if<typename State::Pending>(&state_.value)) return p->deadline;
    if (const auto* l = std::get_if<typename State::Lingering>(&state_.value)) return l->deadline;
    return std::nullopt;
  }

  // The tile whose preview is on screen (`showing` or `lingering`); none in `pending` and `idle`.
  std::optional<Tile> visibleTile() const {
    if (const auto* s = std::get_if<typename State::Showing>(&state_.value)) return s->tile;
    if (const auto* l = std::get_if<typename State::Lingering>(&state_.value)) return l->tile;
    return std::nullopt;
  }

  // The tile under the pointer changed to `tile` (none: the pointer is over no tile). The caller
  // reports every change, leaving all tiles included.
  std::optional<Effect> hover(const std::optional<Tile>& tile, double now) {
    if (!std::isfinite(now)) return std::nullopt;
    hovered_ = tile;
    if (tile != suppressed_) suppressed_.reset();
    // A dismissed tile, or no tile at all, is no target.
    const std::optional<Tile> target = tile == suppressed_ ? std::nullopt : tile;

    auto& value = state_.value;
    if (std::holds_alternative<typename State::Idle>(value)) {
      if (!target) return std::nullopt;
      if (now - lastHide_ <= warmTime || !(delay_ > 0)) return showNow(*target);
      state_ = State::pending(*target, now + delay_);
      return std::nullopt;
    }
    if (auto* p = std::get_if<typename State::Pending>(&value)) {
      if (!target) {
        state_ = State::idle();
      } else if (*target != p->tile) {
        state_ = State::pending(*target, now + delay_);
      }
      return std::nullopt;
    }
    if (auto* s = std::get_if<typename State::Showing>(&value)) {
      if (!target) {
        if (!pointerInPanel_) state_ = State::lingering(s->tile, now + lingerTime);
        return std::nullopt;
      }
      if (*target == s->tile) return std::nullopt;
      return showNow(*target);
    }
    auto& lingering = std::get<typename State::Lingering>(value);
    if (!target) return std::nullopt;
    if (*target == lingering.tile) {
      state_ = State::showing(lingering.tile);
      return std::nullopt;
    }
    return showNow(*target);
  }

  // The pointer entered (`inside` true) or left the preview panel. Never has an effect.
  std::optional<Effect> panelHover(bool inside, double now) {
    if (!std::isfinite(now)) return std::nullopt;
    pointerInPanel_ = inside;
    if (const auto* l = std::get_if<typename State::Lingering>(&state_.value); l && inside) {
      state_ = State::showing(l->tile);
    } else if (const auto* s = std::get_if<typename State::Showing>(&state_.value);
               s && !inside && !hovered_) {
      // A hovered tile, even a suppressed one, keeps the preview up.
      state_ = State::lingering(s->tile, now + lingerTime);
    }
    return std::nullopt;
  }

  // The caller's timer fired. A deadline fires at `now` equal to it.
  std::optional<Effect> tick(double now) {
    if (!std::isfinite(now)) return std::nullopt;
    if (const auto* p = std::get_if<typename State::Pending>(&state_.value)) {
      if (now < p->deadline) return std::nullopt;
      return showNow(p->tile);
    }
    if (const auto* l = std::get_if<typename State::Lingering>(&state_.value)) {
      if (now < l->deadline) return std::nullopt;
      state_ = State::idle();
      lastHide_ = now;  // only a time-out opens the warm window
      pointerInPanel_ = false;
      return Effect::hide();
    }
    return std::nullopt;
  }

  // The user closed the preview (by clicking, say). The tile under the pointer stays suppressed
  // until the pointer moves to another tile or to none. Opens no warm window.
  std::optional<Effect> dismiss() {
    suppressed_ = hovered_;
    pointerInPanel_ = false;
    const bool visible = visibleTile().has_value();
    state_ = State::idle();
    if (visible) return Effect::hide();
    return std::nullopt;
  }

  bool operator==(const PreviewHoverMachine&) const = default;

 private:
  // `tile` is a copy: it may be the tile of the state being replaced.
  std::optional<Effect> showNow(Tile tile) {
    state_ = State::showing(tile);
    return Effect::show(std::move(tile));
  }

  State state_ = State::idle();
  double delay_;
  double lastHide_ =
      -std::numeric_limits<double>::infinity();  // last time-out of a lingering preview
  bool pointerInPanel_ = false;
  std::optional<Tile> hovered_;     // the tile under the pointer, as last reported
  std::optional<Tile> suppressed_;  // dismissed while the pointer was on it
};

}  // namespace vidoduro
