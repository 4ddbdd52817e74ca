#pragma once
// Components and a record with one field of every kind a template can set, for the template
// tests and the fuzz target.

#include <array>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Scene.h"

HW_ENUM(Mood, Calm, Angry = 5, Happy)

struct Batch {
  HW_RECORD(Batch);
  int count = 1;
  float delay = 0.5f;
  Mood mood = Mood::Calm;
  std::vector<int> ids;
};

/// A test asset: a text file under the data folder.
struct TestClip {
  static constexpr const char* kAssetKind = "testclip";
  std::string text;
};

/// Something to point at.
class Marker : public engine::Component {
  HW_COMPONENT(Marker, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Marker>& f);
  int number = 0;
};

class FieldZoo : public engine::Component {
  HW_COMPONENT(FieldZoo, engine::Component)
 public:
  static void DeclareFields(engine::Fields<FieldZoo>& f);

  bool flag = false;
  int count = 3;
  uint8_t small = 1;
  int64_t big = 0;
  float speed = 2.0f;
  double precise = 0.0;
  std::string label = "X2";
  Mood mood = Mood::Calm;
  engine::Vec2 range{1.8f, 2.2f};
  engine::Vec3 offset{0, 0, 0};
  engine::Vec4 plane{0, 1, 0, 0};
  engine::Quat turn{1, 0, 0, 0};
  engine::Color color{1, 1, 1, 1};
  std::vector<float> weights;
  std::array<int, 3> triple{0, 0, 0};
  Batch batch;
  std::vector<Batch> batches;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<engine::Transform> muzzle;
  engine::Ref<Marker> marker;
  engine::Ref<engine::SceneObject> prefab;
  std::vector<engine::Ref<engine::Transform>> prefabs;
  engine::AssetRef<TestClip> clip;
};

/// Keeps state derived from its fields, rebuilt in OnValidate.
class Derived : public engine::Component {
  HW_COMPONENT(Derived, engine::Component)
 public:
  static void DeclareFields(engine::Fields<Derived>& f);
  float radius = 1.0f;
  float radiusSquared = 1.0f;  ///< not a field: derived
  int validations = 0;
  void OnValidate() override {
    radiusSquared = radius * radius;
    ++validations;
  }
};

/// Cannot be made: templates must refuse it.
class AbstractPart : public engine::Component {
  HW_COMPONENT(AbstractPart, engine::Component)
 public:
  virtual void Act() = 0;
};
