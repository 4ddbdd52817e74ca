#pragma once
// Slides an interface element's anchored position, eased in and out.

#include <functional>

#include "engine/core/Sequence.h"
#include "engine/ui/RectTransform.h"

class UITweener {
 public:
  /// A sequence, not started: from the anchored position at its first step to `target` over
  /// `time` seconds, then exactly `target` and `callback`. A time of 0 jumps and calls back
  /// within the call that starts it. The caller starts it on one of its own components.
  static engine::Sequence TweenAnchoredPosition(engine::Ref<engine::RectTransform> rectTransform, engine::Vec2 target,
                                                float time, std::function<void()> callback = {});
};
