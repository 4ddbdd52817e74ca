#include "game/ui/RenderParticlesEffect.h"

#include <algorithm>
#include <string>

HW_REGISTER_COMPONENT(RenderParticlesEffect);

void RenderParticlesEffect::DeclareFields(engine::Fields<RenderParticlesEffect>& f) {
  f.Add("particlesCamera", &RenderParticlesEffect::particlesCamera);
  f.Add("imageResolution", &RenderParticlesEffect::imageResolution);
  f.Add("targetImage", &RenderParticlesEffect::targetImage);
}

void RenderParticlesEffect::CheckFields(std::vector<engine::FieldProblem>& problems) const {
  for (int i = 0; i < 2; ++i)
    if (imageResolution[i] < 1 || imageResolution[i] > kMaxResolution)
      problems.push_back({"imageResolution", "each side must be 1 to " + std::to_string(kMaxResolution) + " pixels, got " +
                                                 std::to_string(imageResolution[i])});
}

void RenderParticlesEffect::Awake() {
  if (!particlesCamera) particlesCamera = GetComponent<engine::Camera>();
  const int w = std::clamp(imageResolution[0], 1, kMaxResolution), h = std::clamp(imageResolution[1], 1, kMaxResolution);
  renderTexture = std::make_shared<engine::RenderTexture>(w, h, 32);
  if (particlesCamera) particlesCamera->targetTexture = renderTexture;
  if (targetImage) targetImage->SetTexture(renderTexture->texture());
  LateUpdate();
}

void RenderParticlesEffect::KeepWorldScale() {
  // The rig usually sits in the interface's canvas, which scales its width and height (not its
  // depth) with the window: filmed through that, the particles would huddle together on a small
  // window and spread on a large one. At a world scale of one they look the same at any size.
  engine::Transform& t = transform();
  const engine::Transform* parent = t.parent();
  const engine::Vec3 above = parent ? parent->lossyScale() : engine::Vec3{1, 1, 1};
  if (above.x == 0 || above.y == 0 || above.z == 0) return;
  const engine::Vec3 wanted{1 / above.x, 1 / above.y, 1 / above.z};
  if (t.localScale() != wanted) t.SetLocalScale(wanted);
}

void RenderParticlesEffect::LateUpdate() {
  KeepWorldScale();
  if (!particlesCamera) return;
  const bool shown = targetImage && targetImage->isActiveAndEnabled();
  if (particlesCamera->enabled() != shown) particlesCamera->SetEnabled(shown);
}

void RenderParticlesEffect::OnDestroy() {
  // The camera may outlive this component; it goes back to drawing nothing of ours.
  if (particlesCamera && particlesCamera->targetTexture == renderTexture) particlesCamera->targetTexture.reset();
}
