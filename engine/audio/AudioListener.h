#pragma once
// AudioListener: where positional sounds are heard from (the camera, as a rule). The first
// active one in the scene counts; with none the listener stays at the origin facing +z.

#include "engine/core/Scene.h"

namespace engine {

class AudioListener : public Component {
  HW_COMPONENT(AudioListener, Component)
};

}  // namespace engine
