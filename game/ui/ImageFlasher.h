#pragma once
// The giant-ready notice on the energy bar: an image that blinks and pulses, with a text pulsing
// beside it, from the moment the bar is full until it is not. The blink and pulses are code
// (useCodeBasedAnimation) or an animator the flasher starts and freezes.

#include "engine/anim/AnimationCurve.h"
#include "engine/anim/Animator.h"
#include "engine/core/Scene.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

class ImageFlasher : public engine::Component {
  HW_COMPONENT(ImageFlasher, engine::Component)
 public:
  static void DeclareFields(engine::Fields<ImageFlasher>& f);

  float flashFreq = 4.0f;                  ///< blinks per second, positive
  engine::Ref<engine::Text> releaseText;   ///< pulsed with the image, hidden when disabled
  engine::AnimationCurve flashCurve;       ///< both pulses follow it over each pulse
  float duration = 4.0f;                   ///< seconds per pulse
  bool useCodeBasedAnimation = true;       ///< blink and pulse by code, else run giantBarAnimator
  engine::Ref<engine::Animator> giantBarAnimator;
  float scaleFactor = 1.0f;
  engine::Ref<engine::Image> _image;       ///< the image on the same object
  float _breather = 0.25f;                 ///< seconds of one blink phase: 1 / flashFreq
  bool _isFlashing = false;
  engine::Vec3 _flashStartingScale{1, 1, 1};
  engine::Vec3 _releaseTextStartingScale{1, 1, 1};

  void Awake() override;
  void OnDisable() override;

  void StartFlashing();
  void StopFlashing();
  bool isFlashing() const { return _isFlashing; }

 private:
  engine::Sequence Blink();
  engine::Sequence Pulse(engine::Ref<engine::Transform> target);
};
