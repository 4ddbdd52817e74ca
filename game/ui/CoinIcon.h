#pragma once
// The coin drawn on screen: by the coin counter and by every flying coin. One texture, made
// once, so all coins share it (and its draw call).

#include <memory>

#include "engine/core/Math.h"

namespace engine {
class Batch2D;
class Texture;
}  // namespace engine

namespace Utils::UI {

/// The coin picture: a gold disc with a rim and a shine, transparent around it.
std::shared_ptr<engine::Texture> CoinIconTexture();
/// Draws the coin centred on `center` (window pixels), `diameter` pixels across.
void DrawCoinIcon(engine::Batch2D& batch, engine::Vec2 center, float diameter, float alpha = 1.0f);

}  // namespace Utils::UI
