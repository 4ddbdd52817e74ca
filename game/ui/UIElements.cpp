/*
 * Registers four widget links and the message interval by name; the includes define the widget
 * types that the header only forward-declares.
 */
#include "game/ui/UIElements.h"

#include "game/ui/CoinSpawner.h"
#include "game/ui/FillerBar.h"
#include "game/ui/UIStages.h"
#include "game/ui/UIWorldObjectFollower.h"

void UIElements::DeclareFields(engine::Fields<UIElements>& f) {
  f.Add("energyBarParent", &UIElements::energyBarParent);
  f.Add("energyBar", &UIElements::energyBar);
  f.Add("stage", &UIElements::stage);
  f.Add("coinSpawner", &UIElements::coinSpawner);
  f.Add("maxTriggerBreath", &UIElements::maxTriggerBreath);
}
