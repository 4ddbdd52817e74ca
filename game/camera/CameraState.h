#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace engine {
class Transform;
}

/// One camera framing: what the rig follows and looks at, where it sits and what it aims at
/// relative to that, and how fast it eases there.
struct CameraState {
  HW_RECORD(CameraState);

  engine::Ref<engine::Transform> target;       ///< followed and looked at; filled in at run time
  engine::Vec3 transposeroffset{0, 0, 0};      ///< follow offset: where the camera sits from the target
  engine::Vec3 composerOffset{0, 0, 0};        ///< aim offset: the point aimed at, from the target
  float speed = 0.0f;                          ///< easing rate of the offsets, per second
};
