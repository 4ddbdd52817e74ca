#include "engine/render/PlayArea.h"

#include <algorithm>
#include <cmath>

namespace engine {

PlayArea FitPlayArea(int framebufferWidth, int framebufferHeight, float widestAspect) {
  PlayArea area{0, 0, std::max(1, framebufferWidth), std::max(1, framebufferHeight)};
  if (widestAspect <= 0.0f) return area;
  const int widest = static_cast<int>(std::lround(area.height * widestAspect));
  if (area.width <= widest) return area;
  // Even bars on both sides; an odd pixel left over goes to the right one.
  area.x = (area.width - widest) / 2;
  area.width = std::max(1, widest);
  return area;
}

}  // namespace engine
