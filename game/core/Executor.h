#pragma once
// The boot component of the game's only scene: carries progress over from the instant edition,
// then brings up the game manager, the camera rig and the tweener.

#include "engine/core/Scene.h"

class Executor : public engine::Component {
  HW_COMPONENT(Executor, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Executor>& f);

  engine::Ref<engine::SceneObject> gameManager;   ///< template carrying GameManager
  engine::Ref<engine::SceneObject> cameraHandle;  ///< the camera rig template
  engine::Ref<engine::SceneObject> tweener;       ///< template carrying the tweener

  void Awake() override;
  void Start() override;

  /// Applies progress left by the instant edition, before anything reads the preferences.
  void LoadCookie();
};
