#pragma once
#include "engine/core/Enum.h"

/// The one game state. Only the game manager's state property writes it; everyone else polls it
/// or listens to the camera notification each write raises. `pause` is declared and never entered.
HW_ENUM(GameStates, menu = 0, gameplay = 1, pause = 2, freeze = 3, defeat = 4, victory = 5, celebrate = 6)
