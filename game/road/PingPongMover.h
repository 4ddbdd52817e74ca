#pragma once
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

/// Settings of a wall sliding from side to side.
struct PingPongMover {
  HW_RECORD(PingPongMover);

  /// Offsets of the left (x) and right (y) end along the tool's local x axis, from where it starts.
  engine::Vec2 slideMoverArea{0, 0};
};
