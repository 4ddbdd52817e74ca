#include "game/ui/UIStages.h"

HW_REGISTER_COMPONENT(UIStages);

void UIStages::DeclareFields(engine::Fields<UIStages>& f) {
  f.Add("boss", &UIStages::boss);
  f.Add("panel", &UIStages::panel);
}

void UIStages::ResetRound() { currentRound = 0; }

void UIStages::DisplayFirstRound() {
  if (panel) panel->SetActive(true);
  if (boss) boss->SetActive(false);
  ResetRound();
}

void UIStages::DisplayNextRound() {
  if (panel) panel->SetActive(true);
  if (boss) boss->SetActive(false);
  ++currentRound;
}

void UIStages::ShowBossLevel() {
  ResetRound();
  if (panel) panel->SetActive(false);
  if (boss) boss->SetActive(true);
}
