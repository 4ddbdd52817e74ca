#include "game/road/NPCMultipliers.h"

#include "game/units/NPC.h"

HW_REGISTER_COMPONENT(NPCMultipliers);

void NPCMultipliers::DeclareFields(engine::Fields<NPCMultipliers>& f) {
  f.Add("multiplyValue", &NPCMultipliers::multiplyValue);
  f.Add("isKillerGate", &NPCMultipliers::isKillerGate);
}

engine::Sequence NPCMultipliers::MultiplyAllied(engine::Ref<NPC> /*clone*/) { co_return; }
