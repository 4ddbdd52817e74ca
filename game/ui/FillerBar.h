#pragma once
// The stepped energy bar.

#include <cstdint>

#include "engine/core/Scene.h"

class FillerBar : public engine::Component {
  HW_COMPONENT(FillerBar, engine::Component)
 public:
  int32_t _stepsCount = 0;   ///< number of steps, 0 until set
  int32_t _currentStep = 0;

  int CurrentStep() const { return _currentStep; }
  void SetCurrentStep(int step) { _currentStep = step; }

  /// Only a positive count is taken.
  void SetStepsCount(int value);
  /// Nothing happens until the step count is set.
  void SetFillAmount(int step);
  void ResetFillAmount() { SetFillAmount(0); }
  /// The filled fraction, 0 until the step count is set.
  float fillAmount() const { return _stepsCount > 0 ? static_cast<float>(_currentStep) / _stepsCount : 0.0f; }
};
