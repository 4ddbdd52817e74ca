#pragma once
// The millisecond tick counter that units seed their one-off draws with (NPC::NextFloat).
//
// A scene may carry one as a service (scene.SetService<TickCounter>(&counter)); without one, the
// scene's unscaled clock counts the milliseconds. That clock advances by the frame times the
// scene is given, so in a window it follows real time, and a run at a fixed frame time sees the
// same ticks at the same frames and repeats exactly.

#include <cstdint>

#include "engine/core/Scene.h"

class TickCounter {
 public:
  virtual ~TickCounter() = default;
  virtual uint32_t Milliseconds() const = 0;

  /// The scene's counter, or its unscaled clock in whole milliseconds.
  static uint32_t Of(const engine::Scene& scene) {
    if (const TickCounter* counter = scene.FindService<TickCounter>()) return counter->Milliseconds();
    return static_cast<uint32_t>(static_cast<uint64_t>(scene.time().unscaledTimeAsDouble * 1000.0));
  }
};

/// A counter that says what it is told, for tests and tools that step time by hand.
class ManualTickCounter final : public TickCounter {
 public:
  uint32_t now = 0;
  uint32_t Milliseconds() const override { return now; }
};
