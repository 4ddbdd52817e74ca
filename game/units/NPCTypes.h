#pragma once
#include "engine/core/Enum.h"

HW_ENUM(MobType, NormalGuy = 0, NormalGiant = 1, DemolitionMan = 2)
/// Mirrored every frame into the animator's integer "State".
HW_ENUM(NPCState, idle = 0, walk = 1, attack = 2, emotion = 3)
