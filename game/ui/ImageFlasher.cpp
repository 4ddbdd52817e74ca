/*
 * Runs the full-bar notice from StartFlashing to StopFlashing, with _isFlashing guarding against a
 * second start. Starting shows the image and text and plays a sound, then either launches the
 * Blink and Pulse sequences or sets the animator's speed to 1. Both StopFlashing and OnDisable put
 * back the scales recorded in Awake, so Awake has to run before either.
 */
#include "game/ui/ImageFlasher.h"

#include "game/audio/AudioManager.h"

HW_REGISTER_COMPONENT(ImageFlasher);

void ImageFlasher::DeclareFields(engine::Fields<ImageFlasher>& f) {
  f.Add("flashFreq", &ImageFlasher::flashFreq);
  f.Add("releaseText", &ImageFlasher::releaseText);
  f.Add("flashCurve", &ImageFlasher::flashCurve);
  f.Add("duration", &ImageFlasher::duration);
  f.Add("useCodeBasedAnimation", &ImageFlasher::useCodeBasedAnimation);
  f.Add("giantBarAnimator", &ImageFlasher::giantBarAnimator);
  f.Add("scaleFactor", &ImageFlasher::scaleFactor);
}

void ImageFlasher::Awake() {
  _image = GetComponent<engine::Image>();
  if (_image) _image->SetEnabled(false);
  // At a flashFreq of 4 each phase lasts 0.25 s, so one off-and-on cycle takes 0.5 s. Zero or less
  // gives 0 instead of dividing by zero.
  _breather = flashFreq > 0.0f ? 1.0f / flashFreq : 0.0f;
  _flashStartingScale = transform().localScale();
  if (releaseText) _releaseTextStartingScale = releaseText->transform().localScale();
}

void ImageFlasher::StartFlashing() {
  if (_isFlashing) return;
  // Sequences need an active owner: a hidden bar starts its notice at the first full refresh
  // after it is shown again.
  if (useCodeBasedAnimation && !isActiveAndEnabled()) return;
  if (_image) _image->SetEnabled(true);
  if (releaseText) releaseText->gameObject().SetActive(true);
  _isFlashing = true;
  if (AudioManager* audio = AudioManager::instance.get()) audio->PlaySFX(audio->SFX.giantFull, 1.0f);
  if (!useCodeBasedAnimation) {
    if (giantBarAnimator) giantBarAnimator->speed = 1.0f;
    return;
  }
  StartSequence(Blink());
  StartSequence(Pulse(&transform()));
  if (releaseText) StartSequence(Pulse(&releaseText->transform()));
}

void ImageFlasher::StopFlashing() {
  // The sequences end before the image and scales are reset, otherwise a running blink or pulse
  // could overwrite them.
  StopAllSequences();
  if (_image) _image->SetEnabled(false);
  if (releaseText) releaseText->gameObject().SetActive(false);
  _isFlashing = false;
  if (useCodeBasedAnimation) {
    transform().SetLocalScale(_flashStartingScale);
    if (releaseText) releaseText->transform().SetLocalScale(_releaseTextStartingScale);
  } else if (giantBarAnimator && giantBarAnimator->gameObject().activeInHierarchy()) {
    giantBarAnimator->Rebind();
    giantBarAnimator->Advance(0.0f);
    // Frozen last, after the rebind; StartFlashing sets the speed back to 1.
    giantBarAnimator->speed = 0.0f;
  }
}

void ImageFlasher::OnDisable() {
  if (releaseText) {
    releaseText->gameObject().SetActive(false);
    releaseText->transform().SetLocalScale(_releaseTextStartingScale);
  }
  transform().SetLocalScale(_flashStartingScale);
  // Its sequences stop with the object, so the next full bar must start them again.
  _isFlashing = false;
}

engine::Sequence ImageFlasher::Blink() {
  // Off and on forever; a loop rather than ever deeper nesting, with the same rhythm.
  for (;;) {
    _isFlashing = true;
    if (_image) _image->SetEnabled(false);
    co_await engine::WaitForSeconds(_breather);
    if (_image) _image->SetEnabled(true);
    co_await engine::WaitForSeconds(_breather);
  }
}

engine::Sequence ImageFlasher::Pulse(engine::Ref<engine::Transform> target) {
  for (;;) {
    if (!target) co_return;
    // Read afresh for each pulse, so whatever the curve's last value adds carries over into the
    // next one; a curve ending at 0 keeps the size steady.
    const engine::Vec3 start = target->localScale();
    float t = 0.0f;
    while (t < duration) {
      t += time().deltaTime;
      // With a duration of 4, t = 1 reads the curve at 0.25; a value of 0.5 there and a
      // scaleFactor of 1 add 0.5 to x and y.
      const float v = flashCurve.Evaluate(duration > 0.0f ? t / duration : 1.0f);
      // The target may be destroyed while the sequence waits for a frame, so it is checked again
      // before each write.
      if (!target) co_return;
      target->SetLocalScale({start.x + v * scaleFactor, start.y + v * scaleFactor, start.z});
      co_await engine::NextFrame();
    }
    if (duration <= 0.0f) co_await engine::NextFrame();  // never a busy loop
  }
}
