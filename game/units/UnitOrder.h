#pragma once
// The order in which units ran their frame step, one unit back. A crowd's units lie all over the
// heap, and each one's step begins with misses on its own record, its transform and its animator.
// The frame's dispatch runs them in the same order frame after frame, so each unit tells the one
// that ran before it where its memory lies, and next frame that one fetches it ahead while it
// works. The addresses are only ever prefetched, never read through: a unit that has died since
// costs a wasted fetch, nothing else.

#include "engine/core/Scene.h"

class NPC;

class UnitOrder final : public engine::SceneSystem {
 public:
  explicit UnitOrder(engine::Scene& scene) : SceneSystem(scene) {}
  static UnitOrder& Of(engine::Scene& scene) { return scene.System<UnitOrder>(); }

  /// The unit that ran its step last in this frame, or nullptr. Cleared before the frame starts
  /// and once it ends: objects are freed only by the end-of-frame sweep, so a unit named here is
  /// alive.
  NPC* last = nullptr;

  void OnFrameStart() override { last = nullptr; }
  void OnFrameEnd() override { last = nullptr; }
};
