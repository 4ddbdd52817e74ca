/*
 * Shows how far a level has come by lighting one image per stage and writing the level and stage
 * numbers, or swaps that panel for the boss banner. The methods share currentRound, which must be
 * set before SetRoundText reads it.
 */
#include "game/ui/UIStages.h"

#include <string>

#include "game/core/GameManager.h"
#include "game/economy/Economy.h"

HW_REGISTER_COMPONENT(UIStages);

void UIStages::DeclareFields(engine::Fields<UIStages>& f) {
  f.Add("animator", &UIStages::animator);
  f.Add("stageImages", &UIStages::stageImages);
  f.Add("roundText", &UIStages::roundText);
  f.Add("boss", &UIStages::boss);
  f.Add("panel", &UIStages::panel);
  f.Add("currentRound", &UIStages::currentRound);
}

void UIStages::SetRoundText() {
  if (!roundText) return;
  const GameManager* gm = GameManager::instance.get();
  const int completed = gm && gm->economy ? gm->economy->GetLevelCompleteCount() : 0;
  // Both numbers count from 1: 3 levels completed and round index 1 read "4 - 2".
  roundText->text = std::to_string(completed + 1) + " - " + std::to_string(currentRound + 1);
}

void UIStages::Fade() {
  if (animator) animator->SetTrigger("fade");
}

void UIStages::SetStageLight(int round) {
  for (size_t i = 0; i < stageImages.size(); ++i)
    if (stageImages[i]) stageImages[i]->SetEnabled(static_cast<int>(i) <= round);
}

void UIStages::ResetRound() {
  for (const engine::Ref<engine::Image>& light : stageImages)
    if (light) light->SetEnabled(false);
  currentRound = 0;
  SetRoundText();
}

void UIStages::DisplayFirstRound() {
  if (panel) panel->SetActive(true);
  if (boss) boss->SetActive(false);
  ResetRound();
  // ResetRound turns all lights off, the first included, so it is lit again here.
  SetStageLight(0);
  SetRoundText();
  Fade();
}

void UIStages::DisplayNextRound() {
  // With 3 lights, a call at index 2 resets without a fade.
  if (currentRound + 1 == static_cast<int>(stageImages.size())) {
    ResetRound();
    return;
  }
  if (panel) panel->SetActive(true);
  if (boss) boss->SetActive(false);
  ++currentRound;
  SetStageLight(currentRound);
  SetRoundText();
  Fade();
}

void UIStages::ShowBossLevel() {
  ResetRound();
  // Must follow ResetRound, which writes the text.
  if (roundText) roundText->text.clear();
  if (panel) panel->SetActive(false);
  if (boss) boss->SetActive(true);
  Fade();
}
