#pragma once

// sameRect, the platform's rectangle equality, lives beside Rect.
#include "VidoDuro/Support/Geometry.hpp"
