#pragma once
// MeshRenderer: draws a mesh with a material at its object's transform. Renderers sharing a
// mesh and a material are drawn together in one instanced call, whatever their property
// blocks hold.

#include "engine/core/Scene.h"
#include "engine/render/RenderAssets.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/Mesh.h"

namespace engine {

class MeshRenderer : public Component {
  HW_COMPONENT(MeshRenderer, Component)
 public:
  static void DeclareFields(Fields<MeshRenderer>& f);

  AssetRef<Mesh> mesh;             ///< a built-in name ("box", "soldier", ...) or an OBJ under data/
  AssetRef<Material> sharedMaterial;  ///< written "material" in templates
  bool blobShadow = false;         ///< a soft dark disc on the ground under the object
  float shadowRadius = 0.0f;       ///< world units; 0: from the mesh's footprint

  /// This renderer's own material: a copy of the shared one made on first use, so changing it
  /// changes this renderer only (and costs it its own draw call).
  Material& material();
  /// Replaces the material; the renderer no longer has an instance of its own.
  void SetSharedMaterial(AssetRef<Material> m);
  void SetSharedMaterial(std::shared_ptr<Material> m) { SetSharedMaterial(AssetRef<Material>(std::move(m), {})); }
  bool hasMaterialInstance() const { return ownMaterial_ != nullptr; }
  /// What is drawn: the instance if there is one, else the shared material (may be null).
  const Material* drawnMaterial() const { return ownMaterial_ ? ownMaterial_.get() : sharedMaterial.get(); }

  /// Copies `block`'s values into this renderer; they override the material for it alone.
  void SetPropertyBlock(const MaterialPropertyBlock& block) { block_ = block; }
  /// Copies this renderer's overrides into `out`.
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }
  bool HasPropertyBlock() const { return !block_.isEmpty(); }

  void OnEnable() override;
  void OnDisable() override;

  int registryIndex = -1;  ///< the render system's bookkeeping

 private:
  std::shared_ptr<Material> ownMaterial_;
  MaterialPropertyBlock block_;
};

}  // namespace engine
