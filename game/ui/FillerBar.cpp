#include "game/ui/FillerBar.h"

HW_REGISTER_COMPONENT(FillerBar);

void FillerBar::SetStepsCount(int value) {
  if (value > 0) _stepsCount = value;
}

void FillerBar::SetFillAmount(int step) {
  if (_stepsCount == 0) return;
  SetCurrentStep(step);
}
