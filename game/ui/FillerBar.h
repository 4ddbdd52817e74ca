#pragma once
// The stepped energy bar: one step per soldier fired, its colour blending from empty to filled,
// and the giant-ready flasher running exactly while it is full.

#include <cstdint>

#include "engine/core/Scene.h"
#include "engine/ui/Image.h"

class ImageFlasher;

class FillerBar : public engine::Component {
  HW_COMPONENT(FillerBar, engine::Component)
 public:
  static void DeclareFields(engine::Fields<FillerBar>& f);

  engine::Ref<engine::Image> bar;          ///< its fill amount shows the level
  engine::Color emptyColor{1, 1, 1, 1};
  engine::Color filledColor{1, 1, 1, 1};
  engine::Ref<ImageFlasher> fillNotifier;  ///< the giant-ready flasher; required
  int32_t _stepsCount = 0;                 ///< number of steps, 0 until set
  int32_t _currentStep = 0;

  int CurrentStep() const { return _currentStep; }
  /// Stores the step clamped to 0..steps; the flasher runs when the value asked for is the step
  /// count and stops otherwise.
  void SetCurrentStep(int value);

  /// Only a positive count is taken.
  void SetStepsCount(int value);
  /// Nothing happens until the step count is set.
  void SetFillAmount(int step);
  void ResetFillAmount() { SetFillAmount(0); }
  /// The filled fraction, 0 until the step count is set.
  float fillAmount() const { return _stepsCount > 0 ? static_cast<float>(_currentStep) / _stepsCount : 0.0f; }
};
