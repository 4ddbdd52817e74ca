#pragma once
#include <string>

#include "engine/core/Fields.h"

/// Tag, layer and container names, read through the game manager so no component repeats the
/// literals. Compared exactly, case included: "_AlliedHUB" and "_EnemyHub" differ on purpose.
struct TAGKeys {
  HW_RECORD(TAGKeys);

  std::string TAG_ALLIEDHUB = "_AlliedHUB";            ///< the cannon's container of fired units
  std::string TAG_ENEMYHUB = "_EnemyHub";              ///< each fortress's container of spawned units
  std::string TAG_ALLY_NORMAL_CLONE = "cloned-npc";
  std::string TAG_ALLY_GIANT_CLONE = "cloned-giant";
  std::string TAG_ALLY = "Allied";                     ///< tag of allied units
  std::string TAG_ENEMY = "Enemy";                     ///< tag of enemy units
  std::string TAG_LAYER_ENEMY = "Enemies";             ///< physics layer of enemy units
  std::string TAG_LAYER_ENEMY_GIANT = "EnemyGiant";    ///< physics layer of enemy giants
  std::string TAG_LAYER_ALLY_GIANT = "AlliedGiant";
  std::string TAG_FORTRESS = "Fortress";               ///< tag of fortresses
  std::string TAG_MULTIPLIERS = "Multipliers";         ///< tag of multiplier gates
};
