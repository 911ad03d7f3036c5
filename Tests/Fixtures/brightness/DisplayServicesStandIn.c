/* Stands in for the display-services library in tests: display 1 is the built-in display and
   keeps the brightness last set (0.5 at load); other displays answer a failure status. Built
   once with both functions and once without the write function. */
#include <stdint.h>

static float builtInBrightness = 0.5f;

int32_t DisplayServicesGetBrightness(uint32_t display, float* brightness) {
  if (display != 1 || !brightness) return -1;
  *brightness = builtInBrightness;
  return 0;
}

#ifndef STAND_IN_WITHOUT_WRITE
int32_t DisplayServicesSetBrightness(uint32_t display, float brightness) {
  if (display != 1 || !(brightness >= 0.0f && brightness <= 1.0f)) return -1;
  builtInBrightness = brightness;
  return 0;
}
#endif
