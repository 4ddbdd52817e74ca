#pragma once
// The effects and pulses the game core asks for, in one place.

#include <cstdint>

namespace engine {
class Scene;
}

namespace Sounds {
void PlayCoin();
void PlayWin();
void PlayGameOver();
void InitVibration(engine::Scene& scene);
void Vibrate(int64_t milliseconds);
}  // namespace Sounds
