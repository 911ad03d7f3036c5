/*
 * Cleans, displays and transports a player's track texts. The constructor taking texts passes both
 * through the cleaning step, which decodes UTF-8 one scalar at a time, so a stored title or artist
 * is then empty or begins with a visible or replacement character. The display line is built from
 * the stored fields, and decoding writes those fields directly.
 */
#include "VidoDuro/Protocol/MediaNowPlaying.hpp"

#include "VidoDuro/Support/Unicode.hpp"

namespace vidoduro {

namespace {

bool becomesSpace(char32_t c) {
  if (c == 0x2028 || c == 0x2029) return true;  // line and paragraph separators (Zl, Zp)
  const auto category = unicode::generalCategory(c);
  // Cc covers U+000A to U+000D and U+0085.
  return category == unicode::GeneralCategory::control || category == unicode::GeneralCategory::format;
}

}  // namespace

MediaNowPlaying::MediaNowPlaying(MediaPlaybackState state, std::string_view title, std::string_view artist)
    : state(state), title(clean(title)), artist(clean(artist)) {}

std::string MediaNowPlaying::clean(std::string_view text) {
  std::string joined;
  joined.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    const unicode::DecodedScalar d = unicode::decodeScalar(text, i);
    const std::string_view bytes = text.substr(i, d.length);
    i += d.length;
    if (d.scalar == U' ' || (d.wellFormed && becomesSpace(d.scalar))) {
      // A gap is only noted here and written before the next kept scalar. Gaps at the start are
      // dropped because nothing is joined yet, and one at the end is never written: " a\n\n b "
      // becomes "a b".
      pendingSpace = !joined.empty();
      continue;
    }
    if (pendingSpace) joined.push_back(' ');
    pendingSpace = false;
    if (d.wellFormed) joined.append(bytes);
    else unicode::appendUtf8(joined, unicode::replacementCharacter);
  }
  // A text never holds more clusters than bytes, so short texts skip the segmentation.
  if (joined.size() <= maxFieldLength) return joined;
  const std::vector<std::string_view> clusters = unicode::graphemes(joined);
  if (clusters.size() <= maxFieldLength) return joined;
  // The clusters are views into `joined`, so pointer subtraction gives the byte offset of cluster
  // 200; adding its size cuts after it without splitting a character.
  const std::string_view last = clusters[maxFieldLength - 1];
  return joined.substr(0, static_cast<std::size_t>(last.data() - joined.data()) + last.size());
}

std::optional<std::string> MediaNowPlaying::line() const {
  if ((state != MediaPlaybackState::playing && state != MediaPlaybackState::paused) || title.empty()) {
    return std::nullopt;
  }
  if (artist.empty()) return title;
  return title + " \xE2\x80\x94 " + artist;
}

MediaNowPlaying MediaNowPlaying::decode(const json::Decoder& in) {
  MediaNowPlaying out;
  out.state = in.required<MediaPlaybackState>("state");
  out.title = in.required<std::string>("title");
  out.artist = in.required<std::string>("artist");
  return out;
}

json::Value MediaNowPlaying::encode() const {
  json::Value out = json::Value::object();
  out.set("state", json::encode(state)).set("title", title).set("artist", artist);
  return out;
}

}  // namespace vidoduro
