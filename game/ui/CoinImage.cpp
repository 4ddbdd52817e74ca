/*
 * Draws a coin at the object's transform from an overlay callback that is registered on enable and
 * removed on disable, so moving or scaling the transform is enough to animate it.
 */
#include "game/ui/CoinImage.h"

#include "engine/render/RenderSystem.h"
#include "game/ui/CoinIcon.h"

namespace Utils::UI {

HW_REGISTER_COMPONENT(CoinImage);

void CoinImage::DeclareFields(engine::Fields<CoinImage>& f) { f.Add("size", &CoinImage::size); }

void CoinImage::OnEnable() {
  engine::Ref<CoinImage> self = this;
  engine::RenderSystem& render = engine::RenderSystem::Of(scene());
  drawer = render.AddOverlayDrawer([self, &render](engine::Batch2D& batch) {
    if (!self) return;
    const engine::Transform& t = self->transform();
    const float unit = static_cast<float>(render.viewportHeight()) / 1920.0f;
    const engine::Vec3 p = t.position();
    // Only the x scale counts: at scale 0.7 in a viewport 960 pixels high, size 90 becomes 31.5
    // pixels.
    DrawCoinIcon(batch, {p.x, p.y}, self->size * unit * t.lossyScale().x);
  });
}

void CoinImage::OnDisable() {
  if (drawer) engine::RenderSystem::Of(scene()).RemoveOverlayDrawer(drawer);
  drawer = 0;
}

}  // namespace Utils::UI
