#include "game/road/NPCMultipliers.h"

HW_REGISTER_COMPONENT(NPCMultipliers);
