/*
 * Turns a step number into a bar's fill amount and colour and switches the flasher. The step count
 * has to be set first, because SetFillAmount returns early while it is 0; after that it works from
 * the step SetCurrentStep has clamped.
 */
#include "game/ui/FillerBar.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "game/ui/ImageFlasher.h"

HW_REGISTER_COMPONENT(FillerBar);

void FillerBar::DeclareFields(engine::Fields<FillerBar>& f) {
  f.Add("bar", &FillerBar::bar);
  f.Add("emptyColor", &FillerBar::emptyColor);
  f.Add("filledColor", &FillerBar::filledColor);
  f.Add("fillNotifier", &FillerBar::fillNotifier);
}

void FillerBar::SetCurrentStep(int value) {
  _currentStep = std::clamp(value, 0, std::max(0, _stepsCount));
  if (!fillNotifier) {
    engine::Log::Error("FillerBar: fillNotifier is not set");
    return;
  }
  if (value == _stepsCount) fillNotifier->StartFlashing();
  else fillNotifier->StopFlashing();
}

void FillerBar::SetStepsCount(int value) {
  if (value > 0) _stepsCount = value;
}

void FillerBar::SetFillAmount(int step) {
  if (_stepsCount == 0) return;
  SetCurrentStep(step);
  // The casts avoid integer division, which would give 0 for a partly filled bar. Step 3 of 4
  // gives 0.75: a quarter of emptyColor and three quarters of filledColor.
  const float amount = static_cast<float>(_currentStep) / static_cast<float>(_stepsCount);
  if (!bar) return;
  bar->fillAmount = amount;
  const engine::Color& a = emptyColor;
  const engine::Color& b = filledColor;
  const float keep = 1.0f - amount;  // written so a full bar is exactly filledColor
  bar->color = engine::Color{a.r * keep + b.r * amount, a.g * keep + b.g * amount, a.b * keep + b.b * amount,
                             a.a * keep + b.a * amount};
}
