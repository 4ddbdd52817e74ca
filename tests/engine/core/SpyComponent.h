#pragma once
// Records every hook it receives, as "<object name>:<hook>", into a CallLog.

#include <functional>

#include "engine/core/Scene.h"
#include "support/SceneFixture.h"

class Spy : public engine::Component {
  HW_COMPONENT(Spy, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Spy>& f);

  CallLog* log = nullptr;                 // not a field: set by tests
  std::function<void(Spy&)> onUpdate;     // extra behaviour for a test
  std::function<void(Spy&)> onStart;
  std::function<void(Spy&)> onAwake;
  int value = 0;                          // a designer field
  engine::Ref<engine::SceneObject> target;  // a designer reference

  void Awake() override { Note("Awake"); if (onAwake) onAwake(*this); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); if (onStart) onStart(*this); }
  void FixedUpdate() override { Note("FixedUpdate"); }
  void Update() override { Note("Update"); if (onUpdate) onUpdate(*this); }
  void LateUpdate() override { Note("LateUpdate"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

  void Note(const std::string& what) {
    if (log) log->Add(name(), what);
  }
};

/// Overrides nothing: the scene must not call it per frame.
class Quiet : public engine::Component {
  HW_COMPONENT(Quiet, engine::Component)
};

class SpyChild : public Spy {
  HW_COMPONENT(SpyChild, Spy)
};
