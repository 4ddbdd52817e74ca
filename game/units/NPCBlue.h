#pragma once
// An allied soldier or giant: walks at its locked fortress (or straight ahead until it sees one),
// feels ahead with three rays and acts on what they touch; at the end of a stage it celebrates
// a won one and sulks at a lost one.

#include "game/units/NPC.h"

class NPCBlue : public NPC {
  HW_COMPONENT(NPCBlue, NPC)
 public:
  void Update() override;
};
