#pragma once

#include <optional>

namespace vidoduro {

// The colour arithmetic that keeps text readable on a tinted bar: relative luminance and
// contrast ratio as WCAG 2 defines them on sRGB components, and the search for the strongest
// tint (and, for a grey background, the ground colour) at which the text stays readable.
//
// The colours behind the tint names and the background and text colours are the caller's
// choice; only the arithmetic lives here. Pure, any thread.
namespace DockTintContrast {

// An sRGB colour, each component 0...1 in the sRGB encoding (not linear light).
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  bool operator==(const Color&) const = default;
};

// The opacity at which a tint is laid over the background when contrast allows.
inline constexpr double preferredAlpha = 0.35;
// The step by which the searches below lower the alpha or move the grey level.
inline constexpr double step = 0.01;

// `top` laid over `bottom` at `alpha`: top * alpha + bottom * (1 - alpha), per component.
Color mix(const Color& top, const Color& over, double alpha);

// The relative luminance of a colour: 0.2126 R + 0.7152 G + 0.0722 B of the linearised components.
double luminance(const Color& color);

// The contrast ratio of two colours, (lighter + 0.05) / (darker + 0.05); at least 1.
double contrast(const Color& a, const Color& b);

// Whether text of `foreground` at `foregroundAlpha` is readable on `tint` laid over `base` at
// `alpha`: the text laid over that ground contrasts with it by at least `minimumContrast`.
bool readable(const Color& tint, const Color& base, const Color& foreground, double foregroundAlpha,
              double alpha, double minimumContrast);

// The first alpha, going down from `preferred` in steps of 0.01, at which the tint keeps the
// text readable; 0 when there is none. A `preferred` not above 0 is answered unchanged.
// `preferred` is normally `preferredAlpha`; `minimumContrast` is a contrast ratio (4.5 for body
// text).
double safeAlpha(const Color& tint, const Color& base, const Color& foreground,
                 double foregroundAlpha, double preferred, double minimumContrast);

// The tinted ground to draw on a grey background of level `base` (the colour (g, g, g)): first
// the grey is moved in steps of 0.01 away from the text colour (darker for light text, lighter
// for dark text) at the preferred alpha until the text is readable or the grey reaches 0 or 1;
// then, with that grey, the alpha is lowered in steps of 0.01. Nothing when no alpha above 0
// makes the text readable: the tint is not shown.
std::optional<Color> safeGround(const Color& tint, double base, const Color& foreground,
                                double foregroundAlpha, double preferred, double minimumContrast);

}  // namespace DockTintContrast
}  // namespace vidoduro
