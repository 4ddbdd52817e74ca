#pragma once
// Moves and scales transforms over time along an easing curve, without a tweening package.
// Every tween advances once per frame by the frame's scaled delta time and runs while its
// elapsed time has not passed the duration; nothing snaps it to its exact end unless said.

#include <functional>

#include "engine/core/Scene.h"
#include "game/util/EaseType.h"

namespace Utils {

class Tweener : public engine::Component {
  HW_COMPONENT(Tweener, engine::Component)
 public:
  /// The tweener created last (the boot places one); empty before that.
  static engine::Ref<Tweener> Instance;

  void Awake() override;

  /// Moves `transform` by `amount` world units along `direction`; the curve eases the distance.
  /// Owned by the tweener.
  void MoveAlong(engine::Transform& transform, engine::Vec3 direction, float duration, float amount, EaseType type,
                 std::function<void()> callback = {});
  /// Grows the local scale from `startScalePercent` of its current value back to it. Owned by
  /// the tweener.
  void ScalePop(engine::Transform& transform, float startScalePercent, float duration, EaseType type);

  // The same tweens, not started: the caller owns them by starting them on its own component.
  static engine::Sequence MoveAlongCoroutine(engine::Transform& transform, engine::Vec3 direction, float duration,
                                             float amount, EaseType type, std::function<void()> callback = {});
  static engine::Sequence ScalePopCoroutine(engine::Transform& transform, float startScalePercent, float duration,
                                            EaseType type);
  /// Moves to a world position along the ExpoIn curve. `type` is accepted for callers' sake and
  /// not used: every such move follows ExpoIn.
  static engine::Sequence MoveFromTo(engine::Transform& transform, engine::Vec3 target, float duration, EaseType type,
                                     std::function<void()> callback = {});

 private:
  static engine::Sequence MoveAlongSteps(engine::Ref<engine::Transform> transform, engine::Vec3 direction,
                                         float duration, float amount, EaseType type, std::function<void()> callback);
  static engine::Sequence ScalePopSteps(engine::Ref<engine::Transform> transform, float startScalePercent,
                                        float duration, EaseType type);
  static engine::Sequence MoveFromToSteps(engine::Ref<engine::Transform> transform, engine::Vec3 target,
                                          float duration, std::function<void()> callback);
};

}  // namespace Utils
