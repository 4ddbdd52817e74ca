/*
 * Moves an interface element to a target position with one eased step per frame, as a coroutine.
 */
#include "game/ui/UITweener.h"

#include "engine/core/Scene.h"
#include "game/util/Ease.h"

engine::Sequence UITweener::TweenAnchoredPosition(engine::Ref<engine::RectTransform> rectTransform, engine::Vec2 target,
                                                  float time, std::function<void()> callback) {
  if (!rectTransform) co_return;
  const engine::Vec2 start = rectTransform->anchoredPosition();
  float t = 0.0f;
  while (t < time) {
    // The element may be destroyed between frames, so it is checked after each resume.
    if (!rectTransform) co_return;
    const float e = engine::Mathf::Clamp01(Ease::CubicInOut(t / time));
    rectTransform->SetAnchoredPosition(start + (target - start) * e);
    t += rectTransform->time().deltaTime;
    co_await engine::NextFrame();
  }
  if (!rectTransform) co_return;
  // The loop's last step can fall short of the target.
  rectTransform->SetAnchoredPosition(target);
  if (callback) callback();
}
