/*
 * Joins the drawn fields in a fixed order; a meter of 0 still adds "|0", because the test is for
 * presence.
 */
#include "VidoDuro/Content/WidgetFace.hpp"

namespace vidoduro {

std::string WidgetFace::key() const {
  std::string out = "widget:";
  out += caseName(widget);
  out += ':';
  out += top.value_or("");
  out += '|';
  out += value;
  out += '|';
  out += bottom.value_or("");
  out += '|';
  out += symbol.value_or("");
  if (meter) {
    out += '|';
    out += std::to_string(*meter);
  }
  return out;
}

}  // namespace vidoduro
