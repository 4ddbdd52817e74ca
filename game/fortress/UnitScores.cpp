/*
 * Binds the three unit costs to text keys that match their names.
 */
#include "game/fortress/UnitScores.h"

void UnitScores::DeclareFields(engine::Fields<UnitScores>& f) {
  f.Add("demolitionPoint", &UnitScores::demolitionPoint);
  f.Add("giantPoint", &UnitScores::giantPoint);
  f.Add("normalSoldier", &UnitScores::normalSoldier);
}
