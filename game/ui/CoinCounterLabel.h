#pragma once
// The coin counter: the player's balance beside a coin, in a corner of the screen. Its
// transform stands where the coin is drawn (window pixels), so flying coins can aim at it.
// A stand-in for the interface's own counter until the screens exist.

#include "engine/core/Scene.h"

namespace Utils::UI {

class CoinCounterLabel : public engine::Component {
  HW_COMPONENT(CoinCounterLabel, engine::Component)
 public:
  static void DeclareFields(engine::Fields<CoinCounterLabel>& f);

  engine::Vec2 anchor{1, 1};           ///< the screen corner it keeps to, as fractions of the screen
  engine::Vec2 offset{-290, -175};     ///< the coin's centre from the anchor, reference pixels
  float iconSize = 78.0f;              ///< coin diameter, reference pixels
  float fontSize = 58.0f;              ///< text height, reference pixels
  float labelWidth = 250.0f;           ///< the band from the coin to its right end, reference pixels
  float popTime = 0.18f;               ///< seconds the coin swells after the balance grows

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;

  /// The balance shown (the game manager's), or 0 without one.
  int Balance() const;

 private:
  void Place();
  float Unit() const;

  int drawer = 0;
  int shownBalance = 0;
  float popLeft = 0.0f;
};

}  // namespace Utils::UI
