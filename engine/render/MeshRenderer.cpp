/*
 * Enrols the renderer with the scene's RenderSystem while it is enabled, and switches what is
 * drawn between the shared material and a private clone that material() makes on first use.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/RenderSystem.h"

namespace engine {

HW_REGISTER_COMPONENT(MeshRenderer);

void MeshRenderer::DeclareFields(Fields<MeshRenderer>& f) {
  f.Add("mesh", &MeshRenderer::mesh);
  f.Add("material", &MeshRenderer::sharedMaterial);
  f.Add("blobShadow", &MeshRenderer::blobShadow);
  f.Add("shadowRadius", &MeshRenderer::shadowRadius);
}

Material& MeshRenderer::material() {
  if (!ownMaterial_) ownMaterial_ = sharedMaterial ? sharedMaterial->Clone() : std::make_shared<Material>();
  return *ownMaterial_;
}

void MeshRenderer::SetSharedMaterial(AssetRef<Material> m) {
  sharedMaterial = std::move(m);
  // Without the clone, drawnMaterial() falls back to the new shared one; references obtained from
  // material() earlier dangle from here on.
  ownMaterial_.reset();
}

void MeshRenderer::OnEnable() { RenderSystem::Of(scene()).Add(*this); }
void MeshRenderer::OnDisable() {
  if (RenderSystem* rs = scene().FindSystem<RenderSystem>()) rs->Remove(*this);
}

}  // namespace engine
