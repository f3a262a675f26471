/*
 * Tells which of the demo's screens a screenshot shows by testing a few fixed pixels against exact
 * or near colours, in order 0 to 4. The first match wins, and pictures smaller than the window
 * give -1.
 */
#include "showreel_screens.h"

namespace testsupport {

int ShowreelScreenShown(const Screenshot& s) {
  if (s.Width() < kShowreelWidth || s.Height() < kShowreelHeight) return -1;
  if (s.At(20, 300) == Pixel{0, 0, 0} && Near(s.At(385, 330), Pixel{112, 74, 46}, 6)) return 0;
  if (s.At(60, 45) == Pixel{0, 0, 0} && Near(s.At(140, 45), Pixel{24, 34, 84}, 14)) return 1;
  if (s.At(700, 250) == Pixel{112, 25, 103}) return 2;
  if (s.At(700, 100) == Pixel{250, 130, 0} && s.At(20, 600) == Pixel{250, 130, 0}) return 3;
  if (s.At(700, 600) == Pixel{100, 100, 100}) return 4;
  return -1;
}

}  // namespace testsupport
