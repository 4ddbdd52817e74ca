/*
 * Keeps a coin and a number at a screen anchor and draws them through an overlay callback.
 * LateUpdate places the transform again, polls the balance and runs the pop timer; the callback
 * registered in OnEnable only reads that state when it draws. OnDisable removes the callback
 * through the handle kept in drawer.
 */
#include "game/ui/CoinCounterLabel.h"

#include <cstdio>

#include "engine/render/RenderAssets.h"
#include "engine/render/RenderSystem.h"
#include "game/core/GameManager.h"
#include "game/ui/CoinIcon.h"

namespace Utils::UI {

HW_REGISTER_COMPONENT(CoinCounterLabel);

void CoinCounterLabel::DeclareFields(engine::Fields<CoinCounterLabel>& f) {
  f.Add("anchor", &CoinCounterLabel::anchor);
  f.Add("offset", &CoinCounterLabel::offset);
  f.Add("iconSize", &CoinCounterLabel::iconSize);
  f.Add("fontSize", &CoinCounterLabel::fontSize);
  f.Add("labelWidth", &CoinCounterLabel::labelWidth);
  f.Add("popTime", &CoinCounterLabel::popTime);
}

float CoinCounterLabel::Unit() const {
  // Window pixels per reference pixel, by height alone: a viewport 960 pixels high gives 0.5, so a
  // coin of size 78 is drawn 39 pixels wide.
  return static_cast<float>(engine::RenderSystem::Of(scene()).viewportHeight()) / 1920.0f;
}

int CoinCounterLabel::Balance() const {
  const GameManager* gm = GameManager::instance.get();
  return gm ? gm->playerShared.currencyBalance : 0;
}

void CoinCounterLabel::Place() {
  const engine::RenderSystem& render = engine::RenderSystem::Of(scene());
  const float u = Unit();
  transform().SetPosition({anchor.x * static_cast<float>(render.viewportWidth()) + offset.x * u,
                           anchor.y * static_cast<float>(render.viewportHeight()) + offset.y * u, 0.0f});
}

void CoinCounterLabel::Awake() {
  Place();
  // Starting from the present balance keeps the first LateUpdate from taking it for a rise and
  // popping the coin.
  shownBalance = Balance();
}

void CoinCounterLabel::LateUpdate() {
  // The window may change size at any time; coins aim at wherever the counter is now.
  Place();
  const int balance = Balance();
  // Only a rise restarts the swell; a falling balance just changes the number.
  if (balance > shownBalance) popLeft = popTime;
  shownBalance = balance;
  if (popLeft > 0.0f) popLeft -= time().deltaTime;
}

void CoinCounterLabel::OnEnable() {
  engine::Ref<CoinCounterLabel> self = this;
  const engine::AssetRef<engine::Font> font = engine::LoadAsset<engine::Font>("DejaVuSans-Bold");
  drawer = engine::RenderSystem::Of(scene()).AddOverlayDrawer([self, font](engine::Batch2D& batch) {
    if (!self) return;
    const CoinCounterLabel& me = *self;
    const float u = me.Unit();
    const engine::Vec3 p = me.transform().position();
    const engine::Vec2 coin{p.x, p.y};
    const float half = me.iconSize * 0.5f * u;
    // A dark band from the coin rightwards, the balance right-aligned in it.
    const float right = coin.x + me.labelWidth * u;
    batch.Rect({coin.x - half * 0.6f, coin.y - half * 0.8f}, {right, coin.y + half * 0.8f}, {0.06f, 0.1f, 0.18f, 0.42f});
    // The swell shrinks linearly to 1 as the timer runs out: with popTime 0.18 and 0.09 left it is
    // 1.125. Testing popTime keeps the division away from zero.
    const float swell = me.popLeft > 0.0f && me.popTime > 0.0f ? 1.0f + 0.25f * (me.popLeft / me.popTime) : 1.0f;
    DrawCoinIcon(batch, coin, me.iconSize * u * swell);
    if (!font) return;
    char text[16];
    std::snprintf(text, sizeof text, "%d", me.shownBalance);
    const float size = me.fontSize * u;
    batch.Text(*font, text, {right - 18.0f * u, coin.y - size * 0.36f}, size, engine::Color::Hex(0xFFD34A),
               engine::TextAlignment::Right, {0.3f, 0.17f, 0.0f, 1.0f}, 0.2f);
  });
}

void CoinCounterLabel::OnDisable() {
  if (drawer) engine::RenderSystem::Of(scene()).RemoveOverlayDrawer(drawer);
  // Zero means no drawer is registered, so a repeated disable removes nothing.
  drawer = 0;
}

}  // namespace Utils::UI
