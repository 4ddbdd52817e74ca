#pragma once
// Shows what a camera sees, particles mostly, in an interface image: the camera draws into a
// texture of its own, and a RawImage on the canvas shows that texture where the designer put it,
// under and over the right widgets. The camera draws only while the image is on screen, so a
// hidden effect costs nothing. Its object keeps a world scale of one, so the particles it films
// look the same whatever scale the interface above it takes for the window's size.

#include <array>
#include <memory>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/RawImage.h"

class RenderParticlesEffect : public engine::Component {
  HW_COMPONENT(RenderParticlesEffect, engine::Component)
 public:
  static void DeclareFields(engine::Fields<RenderParticlesEffect>& f);

  engine::Ref<engine::Camera> particlesCamera;           ///< none: the camera on the same object
  std::array<int32_t, 2> imageResolution{256, 256};      ///< texture pixels
  engine::Ref<engine::RawImage> targetImage;
  std::shared_ptr<engine::RenderTexture> renderTexture;  ///< made at creation

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;
  void CheckFields(std::vector<engine::FieldProblem>& problems) const override;

  static constexpr int kMaxResolution = 4096;

 private:
  void KeepWorldScale();
};
