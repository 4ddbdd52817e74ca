#pragma once
// RectMask2D: what lies below it is drawn, and pressed, only inside its rectangle (as it stands
// on screen, unrotated): scroll views, tab pages sliding in.

#include "engine/core/Scene.h"

namespace engine {

class RectMask2D final : public Component {
  HW_COMPONENT(RectMask2D, Component)
};

}  // namespace engine
