#pragma once
// Scrolls the cannon's tread texture while the cannon drives between road nodes. The speed goes
// into a per-renderer property block, so the shared tread material is never copied or changed.

#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/MeshRenderer.h"

class UVScroller : public engine::Component {
  HW_COMPONENT(UVScroller, engine::Component)
 public:
  static void DeclareFields(engine::Fields<UVScroller>& f);

  engine::Ref<engine::MeshRenderer> _renderer;  ///< the tread, set on the template
  /// Further renderers that scroll with it (a tracked cannon's other tread).
  std::vector<engine::Ref<engine::MeshRenderer>> pairedRenderers;

  /// "_XSpeed" and "_YSpeed" of the tread's shader, which scrolls the texture by them.
  void SetScrollingSpeed(float xSpeed, int ySpeed);
  /// The block, made on first use and reused.
  engine::MaterialPropertyBlock& Mpb();

 private:
  std::unique_ptr<engine::MaterialPropertyBlock> materialPropertyBlock;
};
