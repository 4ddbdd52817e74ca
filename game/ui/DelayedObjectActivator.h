#pragma once
// Shows a button (a panel's cancel) only a while after the panel appears, every time it appears.

#include "engine/core/Scene.h"

namespace Utils::UI {

class DelayedObjectActivator : public engine::Component {
  HW_COMPONENT(DelayedObjectActivator, engine::Component)
 public:
  static void DeclareFields(engine::Fields<DelayedObjectActivator>& f);

  engine::Ref<engine::SceneObject> _cancelButton;
  float _fadeDelayInSeconds = 2.0f;

  void Awake() override;
  void OnEnable() override;
};

}  // namespace Utils::UI
