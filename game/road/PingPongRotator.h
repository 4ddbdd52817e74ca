#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

/// Settings of a bar swinging between two rotations.
struct PingPongRotator {
  HW_RECORD(PingPongRotator);

  engine::Vec3 rotationFrom{0, 0, 0};  ///< Euler angles in degrees of one end
  engine::Vec3 rotationTo{0, 0, 0};    ///< Euler angles in degrees of the other end
};
