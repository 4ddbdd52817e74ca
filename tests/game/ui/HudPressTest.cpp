#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/ui/UIManager.h"
#include "game/core/GameManager.h"
#include "game/player/Player.h"
#include "game/units/NPC.h"
#include "tests/game/support/GameFixture.h"

namespace {
int Allies(GameFixture& g) {
  int n = 0;
  g.scene.ForEachObjectOfType<NPC>([&](NPC& unit) { n += unit.CompareTag("Allied"); });
  return n;
}
}  // namespace

TEST(HudPress, APressThatStartsOnAHudButtonNeitherFiresSteersNorEndsTheWaitForTheFirstTap) {
  GameFixture g(3, 2, 0.02f, 3);
  g.BootFromData();
  g.SwipeInMenu();
  ASSERT_TRUE(g.RunUntilState(GameStates::gameplay, 5.0f));
  g.Frames(2);  // the HUD follows the state a frame later
  GameManager& gm = g.gm();
  ASSERT_TRUE(gm.uiManager && gm.uiManager->uiElemetns.ingameMenuButton);
  engine::Button& button = *gm.uiManager->uiElemetns.ingameMenuButton;
  ASSERT_TRUE(button.gameObject().activeInHierarchy());
  const engine::Vec2 on = button.GetComponent<engine::RectTransform>()->screenRect().center();
  const engine::Vec2 road{540, 500};
  const engine::Vec3 before = gm.player->transform().position();

  // Down on the button, dragged well across the road, let go off it.
  g.PointerDown(on);
  g.Frames(3);
  for (int i = 1; i <= 10; ++i) {
    g.PointerMove(on + (road - on) * (i / 10.0f));
    g.Frames(1);
  }
  g.PointerUp(road);
  g.Frames(5);
  EXPECT_EQ(gm.gameState(), GameStates::gameplay) << "let go off the button: no click";
  EXPECT_TRUE(gm.isWaitingForTap);
  EXPECT_EQ(Allies(g), 0);
  EXPECT_LT(glm::length(gm.player->transform().position() - before), 1e-4f);

  // The same press on the road fires and ends the wait.
  g.PointerDown(road);
  g.Frames(3);
  g.PointerUp(road);
  g.Frames(1);
  EXPECT_FALSE(gm.isWaitingForTap);
  EXPECT_GT(Allies(g), 0);
}
