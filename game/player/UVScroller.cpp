/*
 * Sets the scroll speed by writing shader properties into one property block, made on first use,
 * and handing it to the main and paired renderers.
 */
#include "game/player/UVScroller.h"

HW_REGISTER_COMPONENT(UVScroller);

void UVScroller::DeclareFields(engine::Fields<UVScroller>& f) {
  f.Add("_renderer", &UVScroller::_renderer);
  f.Add("pairedRenderers", &UVScroller::pairedRenderers);
}

engine::MaterialPropertyBlock& UVScroller::Mpb() {
  if (!materialPropertyBlock) materialPropertyBlock = std::make_unique<engine::MaterialPropertyBlock>();
  return *materialPropertyBlock;
}

// The values go in before the block is handed out, and the paired renderers get the same block, so
// they share one speed.
void UVScroller::SetScrollingSpeed(float xSpeed, int ySpeed) {
  engine::MaterialPropertyBlock& block = Mpb();
  block.SetFloat("_XSpeed", xSpeed);
  block.SetFloat("_YSpeed", static_cast<float>(ySpeed));
  if (_renderer) _renderer->SetPropertyBlock(block);
  for (const engine::Ref<engine::MeshRenderer>& paired : pairedRenderers)
    if (paired) paired->SetPropertyBlock(block);
}
