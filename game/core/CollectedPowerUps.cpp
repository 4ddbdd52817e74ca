/*
 * Registers the land-mine count as a named engine field.
 */
#include "game/core/CollectedPowerUps.h"

void CollectedPowerUps::DeclareFields(engine::Fields<CollectedPowerUps>& f) { f.Add("landMine", &CollectedPowerUps::landMine); }
