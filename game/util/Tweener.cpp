/*
 * Runs timed tweens as coroutines that write a transform once per frame. MoveAlong and ScalePop
 * start a tween on this component, while the static functions return one unstarted; both lead to
 * the same step coroutines, which hold a Ref in place of the caller's reference. Each step checks
 * the Ref, writes the value for the elapsed time, adds the frame's delta and suspends until the
 * next frame.
 */
#include "game/util/Tweener.h"

#include "engine/core/Log.h"
#include "game/util/Easing.h"

namespace Utils {

HW_REGISTER_COMPONENT(Tweener);

engine::Ref<Tweener> Tweener::Instance;

namespace {
// A tween's scene reads its clock; the transform is checked before every step.
bool Alive(const engine::Ref<engine::Transform>& t) {
  if (t) return true;
  engine::Log::Error("Tweener: the transform being tweened has been destroyed");
  return false;
}
}  // namespace

void Tweener::Awake() { Instance = this; }

void Tweener::MoveAlong(engine::Transform& transform, engine::Vec3 direction, float duration, float amount,
                        EaseType type, std::function<void()> callback) {
  StartSequence(MoveAlongCoroutine(transform, direction, duration, amount, type, std::move(callback)));
}

void Tweener::ScalePop(engine::Transform& transform, float startScalePercent, float duration, EaseType type) {
  StartSequence(ScalePopCoroutine(transform, startScalePercent, duration, type));
}

engine::Sequence Tweener::MoveAlongCoroutine(engine::Transform& transform, engine::Vec3 direction, float duration,
                                             float amount, EaseType type, std::function<void()> callback) {
  // The address becomes a Ref kept in the coroutine's frame; a plain reference would dangle if the
  // object were destroyed between two frames.
  return MoveAlongSteps(&transform, direction, duration, amount, type, std::move(callback));
}

engine::Sequence Tweener::ScalePopCoroutine(engine::Transform& transform, float startScalePercent, float duration,
                                            EaseType type) {
  return ScalePopSteps(&transform, startScalePercent, duration, type);
}

engine::Sequence Tweener::MoveFromTo(engine::Transform& transform, engine::Vec3 target, float duration,
                                     EaseType /*type*/, std::function<void()> callback) {
  return MoveFromToSteps(&transform, target, duration, std::move(callback));
}

engine::Sequence Tweener::MoveAlongSteps(engine::Ref<engine::Transform> transform, engine::Vec3 direction,
                                         float duration, float amount, EaseType type, std::function<void()> callback) {
  if (!Alive(transform)) co_return;
  // Only the heading counts: (0, 0, 5) and (0, 0, 1) give the same move.
  direction = engine::SafeNormalize(direction);
  const engine::Vec3 origin = transform->position();
  const engine::Time& clock = transform->time();
  float t = 0.0f;
  while (t <= duration) {
    if (!Alive(transform)) co_return;
    // The curve takes the distance covered, not the fraction of time.
    const float d = amount * engine::Mathf::Clamp01(t / duration);
    // With amount 4 and duration 2, the step at t = 0.5 asks the curve for 1, not for 0.25.
    const float e = Easing::Ease(d, type);
    transform->SetPosition(origin + direction * e);
    t += clock.deltaTime;
    co_await engine::NextFrame();
  }
  // Reached one frame after the last write. A step that finds the transform destroyed returns
  // earlier, and the callback is then skipped.
  if (callback) callback();
}

engine::Sequence Tweener::ScalePopSteps(engine::Ref<engine::Transform> transform, float startScalePercent,
                                        float duration, EaseType type) {
  if (!Alive(transform)) co_return;
  const engine::Vec3 targetScale = transform->localScale();
  const engine::Vec3 startScale = targetScale * startScalePercent;
  const engine::Time& clock = transform->time();
  float t = 0.0f;
  while (t <= duration) {
    if (!Alive(transform)) co_return;
    const float f = engine::Mathf::Clamp01(t / duration);
    // A `startScalePercent` of 0.5 means half size. Halfway through, the curve gets 0.5 + 0.5 *
    // 0.5 = 0.75, and its result multiplies a blend that is itself at 0.75 of the target.
    const float g = Easing::Ease(startScalePercent + (1.0f - startScalePercent) * f, type);
    transform->SetLocalScale((startScale + (targetScale - startScale) * f) * g);
    t += clock.deltaTime;
    co_await engine::NextFrame();
  }
  if (!Alive(transform)) co_return;
  // The last step need not land on the duration: with 1 second and frames of 0.3, the loop ends
  // after the step at 0.9. This write restores the exact scale.
  transform->SetLocalScale(targetScale);
}

engine::Sequence Tweener::MoveFromToSteps(engine::Ref<engine::Transform> transform, engine::Vec3 target,
                                          float duration, std::function<void()> callback) {
  if (!Alive(transform)) co_return;
  const engine::Vec3 origin = transform->position();
  const engine::Time& clock = transform->time();
  float t = 0.0f;
  while (t <= duration) {
    if (!Alive(transform)) co_return;
    // Clamping after the curve, not before it, keeps the position between origin and target
    // whatever the curve returns.
    const float f = engine::Mathf::Clamp01(Easing::ExpoIn(t / duration));
    transform->SetPosition(origin + (target - origin) * f);
    t += clock.deltaTime;
    co_await engine::NextFrame();
  }
  if (callback) callback();
}

}  // namespace Utils
