#pragma once
// A second, smaller set of curves kept apart from Utils::Easing because callers name it so.

class Ease {
 public:
  static float CubicInOut(float x);
};
