#include "game/player/UVScroller.h"

HW_REGISTER_COMPONENT(UVScroller);

void UVScroller::SetScrollingSpeed(float x, int y) {
  xSpeed = x;
  ySpeed = static_cast<float>(y);
}
