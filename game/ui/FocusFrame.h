#pragma once
// The frame drawn around the widget that keyboard and controller presses act on. It stands over
// everything of the interface, follows its widget in window pixels, takes no presses, and
// breathes slowly on real time so it still moves while the game is paused.

#include "engine/core/Scene.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/UiGeometry.h"

class FocusFrame : public engine::Component {
  HW_COMPONENT(FocusFrame, engine::Component)
 public:
  static void DeclareFields(engine::Fields<FocusFrame>& f);

  float margin = 14.0f;       ///< canvas units between the widget and the frame, each side
  float pulsePeriod = 1.2f;   ///< real seconds of one breath
  float minAlpha = 0.55f;     ///< the faintest the frame gets within a breath
  engine::Ref<engine::CanvasGroup> group;  ///< fades the whole frame

  /// Puts the frame around a window-pixel rectangle and shows it.
  void Show(const engine::UiRect& screenRect);
  void Hide();
  bool shown() const { return gameObject().activeSelf(); }

  void Update() override;
};
