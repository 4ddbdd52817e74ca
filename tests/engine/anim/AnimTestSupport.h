#pragma once
// Controllers written in place for animator tests, and a small coloured component that
// registers its own animatable property the way other modules do.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "support/SceneFixture.h"

/// A controller from JSON text (clips may be written in place); fails the test on bad data.
inline std::shared_ptr<engine::AnimatorController> ControllerFrom(const std::string& text) {
  std::string error;
  auto c = engine::AnimatorController::FromJson(engine::Json::parse(text), error);
  EXPECT_TRUE(c) << error;
  if (c && c->name.empty()) c->name = "test";
  return c;
}

inline engine::AssetRef<engine::AnimatorController> RefTo(std::shared_ptr<engine::AnimatorController> c) {
  return engine::AssetRef<engine::AnimatorController>(std::move(c), "");
}

/// A clip object in JSON that moves `path`'s localPosition.y from 0 to `to` over `length`.
inline std::string RiseClip(const std::string& path, float to, float length, bool loop = false) {
  return R"({"length": )" + std::to_string(length) + R"(, "loop": )" + (loop ? "true" : "false") +
         R"(, "curves": [{"path": ")" + path + R"(", "property": "localPosition.y", "keys": [[0, 0, 0, 0], [)" +
         std::to_string(length) + ", " + std::to_string(to) + "]]}]}";
}

// A unit-shaped object: the animator on the root, a body below it and a head below that.
struct Rig {
  explicit Rig(std::shared_ptr<engine::AnimatorController> c) {
    root = &f.scene.CreateObject("Model");
    body = &f.scene.CreateObject("Body", &root->transform()).transform();
    head = &f.scene.CreateObject("Head", body).transform();
    anim = &root->AddComponent<engine::Animator>();
    anim->controller = RefTo(std::move(c));
  }
  float y() const { return root->transform().localPosition().y; }

  SceneFixture f;
  engine::SceneObject* root = nullptr;
  engine::Transform* body = nullptr;
  engine::Transform* head = nullptr;
  engine::Animator* anim = nullptr;
};

class Tint : public engine::Component {
  HW_COMPONENT(Tint, engine::Component)
 public:
  engine::Color color{1, 1, 1, 1};
  int writes = 0;  ///< how often the animator set the colour
};
