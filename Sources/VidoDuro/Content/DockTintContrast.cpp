#include "VidoDuro/Content/DockTintContrast.hpp"

#include <algorithm>
#include <cmath>

namespace vidoduro::DockTintContrast {
namespace {

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

Color grey(double level) { return Color{level, level, level}; }

// One step down of an alpha search. An alpha so large (or infinite) that subtracting the step
// leaves it unchanged would never reach 0; such a search ends at 0 instead of spinning.
double lowered(double alpha) {
  const double next = std::max(alpha - step, 0.0);
  return next < alpha ? next : 0.0;
}

}  // namespace

Color mix(const Color& top, const Color& over, double alpha) {
  return Color{top.red * alpha + over.red * (1 - alpha),
               top.green * alpha + over.green * (1 - alpha),
               top.blue * alpha + over.blue * (1 - alpha)};
}

double luminance(const Color& color) {
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrast(const Color& a, const Color& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool readable(const Color& tint, const Color& base, const Color& foreground, double foregroundAlpha,
              double alpha, double minimumContrast) {
  const Color ground = mix(tint, base, alpha);
  const Color text = mix(foreground, ground, foregroundAlpha);
  return contrast(text, ground) >= minimumContrast;
}

double safeAlpha(const Color& tint, const Color& base, const Color& foreground,
                 double foregroundAlpha, double preferred, double minimumContrast) {
  double t = preferred;
  if (!(t > 0)) return t;
  while (t > 0) {
    if (readable(tint, base, foreground, foregroundAlpha, t, minimumContrast)) return t;
    t = lowered(t);
  }
  return t;
}

std::optional<Color> safeGround(const Color& tint, double base, const Color& foreground,
                                double foregroundAlpha, double preferred, double minimumContrast) {
  const double d = contrast(foreground, grey(0)) > contrast(foreground, grey(1)) ? -step : step;
  double g = base;
  // Phase one: move the grey at the preferred alpha. A grey that is not a number never reaches a
  // bound, so it is left where it is rather than moved forever.
  while (true) {
    if (readable(tint, grey(g), foreground, foregroundAlpha, preferred, minimumContrast)) {
      return mix(tint, grey(g), preferred);
    }
    if (!(g > 0 && g < 1)) break;
    g = std::clamp(g + d, 0.0, 1.0);
  }
  // Phase two: lower the alpha over the grey phase one left.
  double t = preferred;
  while (t > 0) {
    if (readable(tint, grey(g), foreground, foregroundAlpha, t, minimumContrast))
      return mix(tint, grey(g), t);
    t = lowered(t);
  }
  return std::nullopt;
}

}  // namespace vidoduro::DockTintContrast
